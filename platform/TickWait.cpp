#include "platform/TickWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {
int tickMs = kTickMs;
bool quitReposted = false;

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A quit request ends every running event loop, our nested one included. If
// the request came before the application's own loop was entered, that loop
// would start afresh and never see it, so it is made again once the wait is
// over; when the application's loop is already ending, this changes nothing.
void repostQuit(int code)
{
    if (quitReposted)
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
}

int TickMs() { return tickMs; }
void SetTickMs(int ms) { tickMs = ms > 0 ? ms : kTickMs; }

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
