#pragma once
// The other signals whose default action ends the process (SIGQUIT,
// SIGPIPE, SIGALRM, SIGUSR1, ...): nothing here asks for them, but when one
// comes it says the last words (platform/base/LastWords.h) and then ends the
// process as it would have, core dump and exit status alike. A signal that
// was ignored or handled when this is installed keeps what it had. The stop
// signals and the crash signals have handlers of their own.

// Installs the handlers once, at start.
void SayLastWordsOnEndingSignals();
