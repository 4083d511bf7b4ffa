#include "platform/ApdStatusLight.h"

#include <QPainter>

// Placeholder: the full lamps and controller replace this file.
TApdStatusLight::TApdStatusLight(QWidget* parent) : QWidget(parent) { setFixedSize(13, 13); }
void TApdStatusLight::SetLit(bool lit) { lit_ = lit; update(); }
void TApdStatusLight::SetLitColor(const QColor& c) { litColor_ = c; update(); }
void TApdStatusLight::SetNotLitColor(const QColor& c) { notLitColor_ = c; update(); }
void TApdStatusLight::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(lit_ ? litColor_ : notLitColor_);
    p.drawEllipse(QRectF(0.5, 0.5, 12, 12));
}

TApdSLController::TApdSLController(QObject* parent) : QObject(parent) {}
TApdSLController::~TApdSLController() = default;
void TApdSLController::SetComPort(TApdComPort* port) { port_ = port; }
void TApdSLController::SetMonitoring(bool on) { monitoring_ = on; }
