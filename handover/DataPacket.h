#pragma once
// The hand-off of one received line from the serial side to the main window.

#include <QByteArray>
#include <QEvent>
#include <QObject>

#include <deque>
#include <memory>

// What a received line is: one of the encoder's command lines, or a line of
// RDS groups (from a port whose Devices value begins with "groups:", or
// replayed from a log of groups), which goes to the receiver's decoder in
// place of the command interpreter.
enum class TLineKind : quint8 { Command, Group };

// Heap record holding one received line (without its CR).
struct TWM_DATAPKTMSG {
    QByteArray Data;
    TLineKind Kind = TLineKind::Command;
};

// Window message 1025 (WM_USER + 1), always posted to the main window.
constexpr QEvent::Type WM_DATAPKT = static_cast<QEvent::Type>(1025);

// The message: WParam 0, LParam the record. The handler takes the record out
// and frees it; a message dropped unhandled frees it itself.
class TDataPacketEvent : public QEvent {
public:
    explicit TDataPacketEvent(TWM_DATAPKTMSG* record) : QEvent(WM_DATAPKT), LParam(record) { }
    ~TDataPacketEvent() override { delete LParam; }
    TDataPacketEvent(const TDataPacketEvent&) = delete;
    TDataPacketEvent& operator=(const TDataPacketEvent&) = delete;

    // Hands the record over to the caller, who must free it.
    TWM_DATAPKTMSG* TakeRecord()
    {
        TWM_DATAPKTMSG* r = LParam;
        LParam = nullptr;
        return r;
    }

    const int WParam = 0;
    TWM_DATAPKTMSG* LParam;
};

// The window's queue of posted WM_DATAPKT messages. Posting an event per
// line would cost an allocation and a wake-up of the event loop (a system
// call) per line; here the records wait in arrival order and one wake-up is
// posted for all that come before the event loop next runs. That wake-up
// delivers them one at a time, oldest first, each as a WM_DATAPKT message of
// its own, so every line is still one message with one record that its
// handler frees. Records still queued when the window goes away are freed
// with the queue.
//
// Each message passes through the queue (an event filter on the queue sees
// it) and then straight to the window's event handler: the window's own
// event filters, the menu bar's among them, have no business with it and
// would cost more than the line's whole way.
class TDataPacketQueue : public QObject {
public:
    // The queue belongs to the window it delivers to.
    explicit TDataPacketQueue(QObject* window);
    ~TDataPacketQueue() override;

    // Takes the record; its message reaches the window from the event loop.
    void Post(TWM_DATAPKTMSG* record);
    // Records posted and not yet delivered.
    qsizetype Pending() const { return qsizetype(records_.size()); }

protected:
    bool event(QEvent* e) override;

private:
    void Deliver();

    QObject* window_;
    std::deque<std::unique_ptr<TWM_DATAPKTMSG>> records_;
    bool wakePosted_ = false;
};
