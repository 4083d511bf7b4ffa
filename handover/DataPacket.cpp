#include "handover/DataPacket.h"

#include <QCoreApplication>

namespace {
// The one event that stands for all the records queued since it was posted.
const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

TDataPacketQueue::TDataPacketQueue(QObject* window) : QObject(window), window_(window) { }

TDataPacketQueue::~TDataPacketQueue() = default;

void TDataPacketQueue::Post(TWM_DATAPKTMSG* record)
{
    std::unique_ptr<TWM_DATAPKTMSG> owned(record);
    records_.push_back(std::move(owned));
    if (!wakePosted_) {
        wakePosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(kWake));
    }
}

bool TDataPacketQueue::event(QEvent* e)
{
    if (e->type() == WM_DATAPKT)
        return window_->event(e);
    if (e->type() == kWake) {
        Deliver();
        return true;
    }
    return QObject::event(e);
}

// Records posted while these are being delivered (through an event loop
// nested in a handler) join the end of the queue and post a wake-up of their
// own; whichever loop runs first goes on from the oldest record, so lines
// keep their order.
void TDataPacketQueue::Deliver()
{
    wakePosted_ = false;
    while (!records_.empty()) {
        TDataPacketEvent message(records_.front().release());
        records_.pop_front();
        QCoreApplication::sendEvent(this, &message);
    }
}
