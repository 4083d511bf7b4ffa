#pragma once
// Packet framer stand-in: collects the port's bytes into CR-terminated lines.
//
// The framer is armed while its port is open and it is enabled. Each arming
// (opening, enabling, every delivered line) starts a fresh line and a fresh
// timeout; when no CR comes before the timeout runs out, the partial line is
// dropped, the framer disables itself and Timeout fires. Only setting
// Enabled on arms it again.

#include "platform/serial/port/Generation.h"
#include "platform/serial/port/SerialLineFramer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

class QTimer;
class TApdComPort;

class TApdDataPacket : public QObject {
    Q_OBJECT
public:
    // The line timeout, in ticks (about 120 s).
    static constexpr int kDefaultTimeoutTicks = 2184;

    explicit TApdDataPacket(QObject* parent = nullptr);
    ~TApdDataPacket() override;

    void SetComPort(TApdComPort* port);
    TApdComPort* ComPort() const { return port_; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Ticks from an arming to the timeout; 0 or less: no timeout.
    int TimeoutTicks() const { return timeoutTicks_; }
    void SetTimeoutTicks(int ticks);
    // Collecting a line right now.
    bool Armed() const;
    // Bytes of the line collected so far.
    qsizetype PendingSize() const { return framer_.PendingSize(); }

signals:
    // OnStringPacket: one framed line, without its CR.
    void StringPacket(TApdDataPacket* sender, const QByteArray& data);
    // OnTimeout: no CR came within the timeout; the partial line was dropped.
    void Timeout(TApdDataPacket* sender);

private:
    void Arm();
    void Disarm();
    void DropUnframed();
    void OnData(const QByteArray& bytes);
    void OnOpenChanged(bool open);
    void StartTimer();
    void OnTimer();
    void TellPortTheTimeout();
    qint64 TimeoutMs() const;

    QPointer<TApdComPort> port_;
    bool enabled_ = true;
    int timeoutTicks_ = kDefaultTimeoutTicks;
    TSerialLineFramer framer_;
    // Received bytes not yet framed: the rest of the chunk being framed, and
    // what arrived while a handler ran an event loop. Chunks are shared, not
    // copied.
    QList<QByteArray> unframed_;
    qsizetype unframedAt_ = 0; // where framing goes on in the first chunk
    QTimer* timer_ = nullptr;
    qint64 armedAtMs_ = 0;   // the last arming, on the monotonic clock
    TGeneration generation_; // a new one with every arming and disarming
};
