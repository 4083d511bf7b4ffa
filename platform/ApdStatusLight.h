#pragma once
// A 13 x 13 round status lamp and the controller that drives eight of them
// from a port's line states.

#include <QColor>
#include <QWidget>

class TApdComPort;

class TApdStatusLight : public QWidget {
    Q_OBJECT
public:
    explicit TApdStatusLight(QWidget* parent = nullptr);

    bool Lit() const { return lit_; }
    void SetLit(bool lit);
    QColor LitColor() const { return litColor_; }
    void SetLitColor(const QColor& c);
    QColor NotLitColor() const { return notLitColor_; }
    void SetNotLitColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool lit_ = false;
    QColor litColor_ = QColor(255, 0, 0);
    QColor notLitColor_ = QColor(0, 128, 0);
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

class TApdSLController : public QObject {
    Q_OBJECT
public:
    explicit TApdSLController(QObject* parent = nullptr);
    ~TApdSLController() override;

    TLights Lights;
    TApdComPort* ComPort() const { return port_; }
    void SetComPort(TApdComPort* port);
    bool Monitoring() const { return monitoring_; }
    void SetMonitoring(bool on);

private:
    TApdComPort* port_ = nullptr;
    bool monitoring_ = false;
};
