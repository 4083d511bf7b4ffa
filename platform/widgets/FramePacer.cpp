#include "platform/widgets/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

TFramePacer::TFramePacer(QWidget* window) : QObject(window), window_(window), timer_(new QTimer(this))
{
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TFramePacer::Look);
    window_->installEventFilter(this);
}

// A held request stays with us: Qt asks for no further repaint of the
// window until the one it asked for has run, and that one then draws
// everything that changed meanwhile. A request that comes while one is held
// is therefore one asked for at once (QWidget::repaint): it goes through
// and draws what the held one would have.
bool TFramePacer::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != window_ || e->type() != QEvent::UpdateRequest || releasing_)
        return false;
    const bool frameOld = !sinceFrame_.isValid() || sinceFrame_.elapsed() >= kFrameMs;
    if (timer_->isActive() || frameOld) {
        timer_->stop();
        sinceFrame_.start();
        ++frames_;
        return false;
    }
    stirsSeen_ = stirs_;
    quietLooks_ = 0;
    timer_->start(1);
    return true;
}

// Every millisecond while a repaint is held: it goes out at the frame's end,
// or sooner once nothing has stirred for kQuietMs.
void TFramePacer::Look()
{
    quietLooks_ = stirs_ == stirsSeen_ ? quietLooks_ + 1 : 0;
    stirsSeen_ = stirs_;
    if (sinceFrame_.elapsed() >= kFrameMs || quietLooks_ >= kQuietMs)
        Release();
}

void TFramePacer::Release()
{
    timer_->stop();
    sinceFrame_.start();
    ++frames_;
    releasing_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &request);
    releasing_ = false;
}
