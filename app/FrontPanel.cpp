#include "app/FrontPanel.h"

#include <QPainter>

// Placeholder artwork: the finished face replaces this file.
TFrontPanel::TFrontPanel(QWidget* parent) : QWidget(parent)
{
    setFixedSize(600, 186);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFrontPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(40, 40, 44));
    p.fillRect(QRect(145, 60, 300, 56), Qt::black);
    p.setBrush(QColor(90, 90, 96));
    p.drawEllipse(QRect(44, 70, 48, 48));
}
