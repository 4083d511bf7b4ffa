#pragma once
// What must still be done when the process ends without unwinding its
// stack: exit() called inside a library (Qt's X11 plugin does so when the
// display goes away), a second stop signal, a crash. Whoever holds such a
// duty (a capture's unwritten lines, a virtual port's link and its lock)
// registers it for as long as it holds it, and withdraws it once the duty
// is done the ordinary way.
//
// The words are said at exit() (an atexit handler) and by the signal
// handlers that end the process; each is said at most once, whichever way
// out comes first, and a second Say() finds nothing left. A word may
// therefore run inside a signal handler, on any thread, in the middle of
// anything: it makes only async-signal-safe calls (write, unlink,
// readlink) on data prepared beforehand, and neither locks nor allocates.
// Say() itself is async-signal-safe and keeps errno.

namespace LastWords {
using TWord = void (*)(void* context) noexcept;

// Registers word with its context, which must stay valid until Withdraw.
// Returns a handle; 0 when the table is full, and the duty is then done
// only the ordinary way.
int Add(TWord word, void* context);

// Withdraws a word: it will not be said from now on. When another thread
// is saying it right now, returns once it is said, so that its context
// may go. Withdrawing 0, or a word already said, does nothing.
void Withdraw(int handle);

// Says every word registered and not yet said.
void Say() noexcept;
} // namespace LastWords
