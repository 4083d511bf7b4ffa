#include "app/ReceiverStrip.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {
constexpr int kRowHeight = 13;
constexpr int kMargin = 5;
} // namespace

TReceiverStrip::TReceiverStrip(QWidget* parent) : QWidget(parent) { }

// The tooltip holds the rows unshortened.
bool TReceiverStrip::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        QStringList rows = Rows();
        rows.removeAll(QString());
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), rows.join(u'\n'), this);
        return true;
    }
    return QWidget::event(e);
}

// A small display of its own, in the colours of the radio's, so that it
// reads the same on the skinned look's dark panel and the plain one's grey.
void TReceiverStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0c, 0x14, 0x1c));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.setFont(font());
    p.setPen(QColor(0x9f, 0xdc, 0xff));
    const QFontMetrics metrics(font());
    const int textWidth = width() - 2 * kMargin;
    int top = (height() - 3 * kRowHeight) / 2;
    for (const QString& row : Rows()) {
        p.drawText(QRect(kMargin, top, textWidth, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(row, Qt::ElideRight, textWidth));
        top += kRowHeight;
    }
}
