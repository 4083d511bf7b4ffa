#include "platform/serial/port/TickWait.h"

#include "platform/base/Errors.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {
int tickMs = kTickMs;
bool quitReposted = false;
TWaitAction nextWaitAction;

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A quit request ends every running event loop, our nested one included, so
// an outer loop ends by itself. With no outer loop yet (a wait while the
// window is first shown, before the application's loop is entered), the
// loop that starts later would never see the request: it is made again.
void repostQuit(int code)
{
    if (quitReposted || QThread::currentThread()->loopLevel() > 0)
        return;
    quitReposted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [code] {
            quitReposted = false;
            QCoreApplication::exit(code);
        },
        Qt::QueuedConnection);
}
} // namespace

int TickMs() { return tickMs; }
int SetTickMs(int ms) { return std::exchange(tickMs, ms > 0 ? ms : kTickMs); }

TWaitAction SetNextWaitAction(TWaitAction action) { return std::exchange(nextWaitAction, std::move(action)); }

void TickWait(int ticks)
{
    if (ticks <= 0)
        return;
    ticks = std::min(ticks, kMaxTickWait);
    const qint64 tick = tickMs;
    const qint64 expiry = nowMs() / tick + ticks;
    // The wait is over once the clock has moved past the expiry tick.
    const qint64 endMs = (expiry + 1) * tick;

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    if (TWaitAction action = std::exchange(nextWaitAction, nullptr))
        QMetaObject::invokeMethod(
            &loop, [action = std::move(action)] { Guarded(action); }, Qt::QueuedConnection);
    for (qint64 left = endMs - nowMs(); left > 0; left = endMs - nowMs()) {
        timedOut = false;
        timer.start(std::chrono::milliseconds(left));
        const int code = loop.exec();
        if (!timedOut) {
            repostQuit(code);
            return;
        }
    }
}
