#include "platform/widgets/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TFramePacer::TFramePacer(QWidget* window) : QObject(window), window_(window), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TFramePacer::Release);
    window_->installEventFilter(this);
}

// A held request stays with us: Qt asks for no further repaint of the
// window until the one it asked for has run, and everything that changes
// meanwhile is drawn by it.
bool TFramePacer::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != window_ || e->type() != QEvent::UpdateRequest || releasing_)
        return false;
    if (timer_->isActive())
        return true;
    const qint64 wait = sinceFrame_.isValid() ? kFrameMs - sinceFrame_.elapsed() : 0;
    if (wait <= 0) {
        sinceFrame_.start();
        ++frames_;
        return false;
    }
    timer_->start(int(wait));
    return true;
}

void TFramePacer::Release()
{
    sinceFrame_.start();
    ++frames_;
    releasing_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &request);
    releasing_ = false;
}
