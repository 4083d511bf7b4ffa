#pragma once
// Packet framer stand-in: collects the port's bytes into CR-terminated lines.

#include <QByteArray>
#include <QObject>

class TApdComPort;

class TApdDataPacket : public QObject {
    Q_OBJECT
public:
    explicit TApdDataPacket(QObject* parent = nullptr);
    ~TApdDataPacket() override;

    void SetComPort(TApdComPort* port);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);

signals:
    // OnStringPacket: one framed line, without its CR.
    void StringPacket(TApdDataPacket* sender, const QByteArray& data);
    // OnTimeout: no CR came within the timeout; the partial line was dropped.
    void Timeout(TApdDataPacket* sender);

private:
    TApdComPort* port_ = nullptr;
    bool enabled_ = true;
};
