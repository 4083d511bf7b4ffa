#include "platform/serial/ui/ApdStatusLight.h"

#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/TickWait.h"

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

// ---------------------------------------------------------------- the lamp

TApdStatusLight::TApdStatusLight(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TApdStatusLight::SetLit(bool lit)
{
    if (lit == lit_)
        return;
    lit_ = lit;
    cache_ = QPixmap();
    update();
}

void TApdStatusLight::SetLitColor(const QColor& c)
{
    litColor_ = c;
    cache_ = QPixmap();
    update();
}

void TApdStatusLight::SetNotLitColor(const QColor& c)
{
    notLitColor_ = c;
    cache_ = QPixmap();
    update();
}

// A round lamp with a dark rim and a soft highlight, drawn once per state at
// the device's pixel ratio so it stays crisp on high-DPI screens.
QPixmap TApdStatusLight::Render() const
{
    const qreal dpr = devicePixelRatioF();
    QPixmap pm(QSize(kSize, kSize) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor face = lit_ ? litColor_ : notLitColor_;
    const QRectF disc(0.5, 0.5, kSize - 1, kSize - 1);
    QRadialGradient shine(disc.center() - QPointF(2, 2), kSize * 0.6);
    shine.setColorAt(0, face.lighter(160));
    shine.setColorAt(0.6, face);
    shine.setColorAt(1, face.darker(130));
    p.setPen(QPen(face.darker(250), 1));
    p.setBrush(shine);
    p.drawEllipse(disc);
    return pm;
}

void TApdStatusLight::paintEvent(QPaintEvent*)
{
    if (cache_.isNull() || cache_.devicePixelRatio() != devicePixelRatioF())
        cache_ = Render();
    QPainter(this).drawPixmap(0, 0, cache_);
}

// ----------------------------------------------------------- the controller

TApdSLController::TApdSLController(QObject* parent) : QObject(parent), timer_(new QTimer(this))
{
    connect(timer_, &QTimer::timeout, this, &TApdSLController::Tick);
}

TApdSLController::~TApdSLController() = default;

void TApdSLController::SetComPort(TApdComPort* port)
{
    if (port == port_)
        return;
    Stop();
    if (port_)
        disconnect(port_, nullptr, this, nullptr);
    port_ = port;
    if (port_) {
        connect(port_, &TApdComPort::OpenChanged, this, &TApdSLController::OnOpenChanged);
        connect(port_, &TApdComPort::DataReceived, this, &TApdSLController::OnData);
        if (monitoring_ && port_->Open())
            Start();
    } else if (monitoring_) {
        DarkenAll();
    }
}

void TApdSLController::SetMonitoring(bool on)
{
    monitoring_ = on;
    if (on && port_ && port_->Open())
        Start();
    else
        Stop();
    if (!on)
        DarkenAll();
}

bool TApdSLController::Watching() const { return timer_->isActive(); }

void TApdSLController::Light(TApdStatusLight* lamp, bool lit)
{
    if (lamp)
        lamp->SetLit(lit);
}

void TApdSLController::DarkenAll()
{
    for (TApdStatusLight* lamp : {Lights.BREAKLight, Lights.CTSLight, Lights.DCDLight, Lights.DSRLight,
                                  Lights.ERRORLight, Lights.RINGLight, Lights.RXDLight, Lights.TXDLight})
        Light(lamp, false);
    breakLeft_ = errorLeft_ = ringLeft_ = rxLeft_ = 0;
}

// Monitoring starts dark, then shows the input lines as they are now.
void TApdSLController::Start()
{
    DarkenAll();
    modem_ = port_->ModemLines().value_or(0);
    const TSerialLineEvents events = port_->LineEvents().value_or(TSerialLineEvents{});
    breaks_ = events.breaks;
    errors_ = events.errors;
    rxSinceTick_ = false;
    Light(Lights.CTSLight, modem_ & mlCTS);
    Light(Lights.DSRLight, modem_ & mlDSR);
    Light(Lights.DCDLight, modem_ & mlDCD);
    timer_->start(TickMs());
}

void TApdSLController::Stop()
{
    if (timer_->isActive()) {
        timer_->stop();
        DarkenAll();
    }
}

void TApdSLController::OnOpenChanged(bool open)
{
    if (open && monitoring_)
        Start();
    else if (!open)
        Stop();
}

void TApdSLController::OnData()
{
    if (!timer_->isActive())
        return;
    rxSinceTick_ = true;
    rxLeft_ = kRXDOffTimeout;
    Light(Lights.RXDLight, true);
}

void TApdSLController::Tick()
{
    if (!port_ || !port_->Open() || !monitoring_)
        return;
    auto countDown = [](int& left, TApdStatusLight* lamp) {
        if (left > 0 && --left == 0)
            Light(lamp, false);
    };
    countDown(breakLeft_, Lights.BREAKLight);
    countDown(errorLeft_, Lights.ERRORLight);
    countDown(ringLeft_, Lights.RINGLight);
    // RX goes dark at the first look that finds nothing new arrived.
    if (!rxSinceTick_)
        countDown(rxLeft_, Lights.RXDLight);
    rxSinceTick_ = false;

    if (const std::optional<TModemLines> lines = port_->ModemLines()) {
        const TModemLines now = *lines;
        Light(Lights.CTSLight, now & mlCTS);
        Light(Lights.DSRLight, now & mlDSR);
        Light(Lights.DCDLight, now & mlDCD);
        if (now != modem_ && (now & mlRing)) {
            ringLeft_ = kRingOffTimeout;
            Light(Lights.RINGLight, true);
        }
        modem_ = now;
    }
    if (const std::optional<TSerialLineEvents> events = port_->LineEvents()) {
        if (events->breaks != breaks_) {
            breakLeft_ = kBreakOffTimeout;
            Light(Lights.BREAKLight, true);
        }
        if (events->errors != errors_) {
            errorLeft_ = kErrorOffTimeout;
            Light(Lights.ERRORLight, true);
        }
        breaks_ = events->breaks;
        errors_ = events->errors;
    }
}
