#include "platform/system/EndingSignals.h"

#include "platform/base/LastWords.h"

#include <csignal>

namespace {
// Those left ending the process by default once the stop signals (SIGTERM,
// SIGINT, SIGHUP) and the crash signals have their handlers, and SIGXFSZ,
// which the capture writer ignores.
constexpr int kEndingSignals[] = {SIGQUIT, SIGPIPE, SIGALRM,   SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
                                  SIGXCPU, SIGPWR,  SIGSTKFLT, SIGIO,   SIGSYS,  SIGTRAP};

void onEndingSignal(int sig)
{
    LastWords::Say();
    // The action is the default again (SA_RESETHAND); blocked in here, the
    // signal strikes as the handler returns.
    ::raise(sig);
}
} // namespace

void SayLastWordsOnEndingSignals()
{
    struct sigaction action { };
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int sig : kEndingSignals) {
        struct sigaction now { };
        if (::sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL)
            ::sigaction(sig, &action, nullptr);
    }
}
