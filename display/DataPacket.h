#pragma once
// The hand-off of one received line from the serial side to the main window.

#include <QByteArray>
#include <QEvent>

// Heap record holding one received line (without its CR).
struct TWM_DATAPKTMSG {
    QByteArray Data;
};

// Window message 1025 (WM_USER + 1), always posted to the main window.
constexpr QEvent::Type WM_DATAPKT = static_cast<QEvent::Type>(1025);

// The posted message: WParam 0, LParam the record. The handler takes the
// record out and frees it; a message dropped unhandled frees it itself.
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
