#include "platform/TickWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

// Placeholder: the full wait (tick bounds, quit handling) replaces this file.
void TickWait(int ticks)
{
    if (ticks <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ticks * kTickMs, &loop, &QEventLoop::quit);
    loop.exec();
}
