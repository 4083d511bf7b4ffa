/*
 * Paints the rows from Rows() one under another, each 13 pixels high and cut with an ellipsis at
 * the widget's width. The same rows are shown whole in a tooltip.
 */
#include "app/ReceiverStrip.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {
constexpr int kRowHeight = 13;
} // namespace

TReceiverStrip::TReceiverStrip(QWidget* parent) : QWidget(parent) { }

// The tooltip holds the rows unshortened.
bool TReceiverStrip::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        QStringList rows = Rows();
        // Empty rows, such as a missing RT+ row, are left out of the tooltip.
        rows.removeAll(QString());
        QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), rows.join(u'\n'), this);
        return true;
    }
    return QWidget::event(e);
}

void TReceiverStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font());
    // Three rows are centred vertically: at a height of 45 the first starts at 3.
    int top = (height() - 3 * kRowHeight) / 2;
    for (const QString& row : Rows()) {
        p.drawText(QRect(0, top, width(), kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(row, Qt::ElideRight, width()));
        top += kRowHeight;
    }
}
