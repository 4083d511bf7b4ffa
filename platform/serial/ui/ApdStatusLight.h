#pragma once
// A 13 x 13 round status lamp and the controller that drives eight of them
// from a port's line states.

#include "platform/serial/port/ApdComPort.h" // QPointer needs the whole type

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class QTimer;

class TApdStatusLight : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 13;

    explicit TApdStatusLight(QWidget* parent = nullptr);

    bool Lit() const { return lit_; }
    void SetLit(bool lit);
    // Default colours: red when lit, green when not.
    QColor LitColor() const { return litColor_; }
    void SetLitColor(const QColor& c);
    QColor NotLitColor() const { return notLitColor_; }
    void SetNotLitColor(const QColor& c);

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap Render() const;

    bool lit_ = false;
    QColor litColor_ = QColor(255, 0, 0);
    QColor notLitColor_ = QColor(0, 128, 0);
    QPixmap cache_; // the lamp as shown, at the screen's pixel ratio
};

// Slots of the controller's Lights set.
struct TLights {
    TApdStatusLight* BREAKLight = nullptr;
    TApdStatusLight* CTSLight = nullptr;
    TApdStatusLight* DCDLight = nullptr;
    TApdStatusLight* DSRLight = nullptr;
    TApdStatusLight* ERRORLight = nullptr;
    TApdStatusLight* RINGLight = nullptr;
    TApdStatusLight* RXDLight = nullptr;
    TApdStatusLight* TXDLight = nullptr;
};

// Lights the lamps from the attached port while monitoring is on. It looks
// at the port once a tick, and only while monitoring an open port: modem
// lines (CTS, DSR, DCD; RI on a change), break and error counts, and whether
// bytes came in. Lamps of lines the device cannot report stay dark.
class TApdSLController : public QObject {
    Q_OBJECT
public:
    // Off-delays in ticks.
    static constexpr int kBreakOffTimeout = 36;
    static constexpr int kErrorOffTimeout = 36;
    static constexpr int kRingOffTimeout = 8;
    static constexpr int kRXDOffTimeout = 1;
    static constexpr int kTXDOffTimeout = 1;

    explicit TApdSLController(QObject* parent = nullptr);
    ~TApdSLController() override;

    TLights Lights;
    TApdComPort* ComPort() const { return port_; }
    void SetComPort(TApdComPort* port);
    bool Monitoring() const { return monitoring_; }
    // Switching on while no port is open is remembered and takes effect
    // when the port opens.
    void SetMonitoring(bool on);

    // One look at the port, as the tick timer makes it (tests call it to
    // step time).
    void Tick();
    // Whether the tick timer is running.
    bool Watching() const;

private:
    void Start();
    void Stop();
    void DarkenAll();
    void OnOpenChanged(bool open);
    void OnData();
    static void Light(TApdStatusLight* lamp, bool lit);

    QPointer<TApdComPort> port_;
    bool monitoring_ = false;
    QTimer* timer_ = nullptr;
    int modem_ = 0;       // input lines (TModemLine bits) at the last look
    uint64_t breaks_ = 0; // counts at the last look
    uint64_t errors_ = 0;
    bool rxSinceTick_ = false; // bytes arrived since the last look
    int breakLeft_ = 0;        // ticks until the lamp goes dark
    int errorLeft_ = 0;
    int ringLeft_ = 0;
    int rxLeft_ = 0;
};
