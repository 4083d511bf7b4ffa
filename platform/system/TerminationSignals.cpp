#include "platform/system/TerminationSignals.h"

#include "platform/base/LastWords.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kCount = int(sizeof kStopSignals / sizeof kStopSignals[0]);

// Shared with the handler, which may touch nothing else.
int pipeFds[2] = {-1, -1};
struct sigaction previous[kCount];
volatile sig_atomic_t handled[kCount];
volatile sig_atomic_t stopAsked = 0;

void onStopSignal(int sig)
{
    const int savedErrno = errno;
    if (stopAsked) {
        // The next one ends the program at once, as its default action
        // would, once the last words are said: the stop under way may be
        // stuck, and waits for nobody.
        LastWords::Say();
        ::signal(sig, SIG_DFL);
        ::raise(sig); // blocked in here: it strikes as the handler returns
    } else {
        stopAsked = 1;
        const unsigned char number = static_cast<unsigned char>(sig);
        (void)!::write(pipeFds[1], &number, 1);
    }
    errno = savedErrno;
}
} // namespace

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent)
{
    Q_ASSERT(pipeFds[0] < 0);
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // no pipe, no handlers: the signals keep their default action
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TTerminationSignals::OnPipeReadable);

    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kStopSignals)
        sigaddset(&action.sa_mask, sig); // one handler at a time
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kCount; ++i) {
        ::sigaction(kStopSignals[i], nullptr, &previous[i]);
        if (previous[i].sa_handler == SIG_IGN)
            continue;
        handled[i] = 1;
        ::sigaction(kStopSignals[i], &action, nullptr);
    }
}

TTerminationSignals::~TTerminationSignals()
{
    for (int i = 0; i < kCount; ++i)
        if (handled[i]) {
            ::sigaction(kStopSignals[i], &previous[i], nullptr);
            handled[i] = 0;
        }
    stopAsked = 0;
    delete notifier_;
    for (int& fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TTerminationSignals::OnPipeReadable()
{
    unsigned char number = 0;
    while (::read(pipeFds[0], &number, 1) == 1)
        if (!received_) {
            received_ = number;
            emit StopRequested(received_);
        }
}

void TTerminationSignals::EndAsReceived() const
{
    if (!received_)
        return;
    ::signal(received_, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, received_);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(received_);
}
