#include "platform/widgets/AdTerminal.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "platform/base/Cp1252.h"

namespace {
constexpr int kPixelHeight = 12; // the classic "Terminal" font's cell height
constexpr int kCellWidth = 8;    // ... and width: 65 columns fill the pane
constexpr int kMargin = 2;

// Fixed-pitch fonts at 12 px are narrower than the Terminal font's 8 px
// cells; spacing between the letters keeps the columns where the layout
// drew them.
QFont withTerminalCells(QFont f)
{
    const qreal advance = QFontMetricsF(f).horizontalAdvance(QLatin1Char('M'));
    if (advance < kCellWidth)
        f.setLetterSpacing(QFont::AbsoluteSpacing, kCellWidth - advance);
    return f;
}

// A fixed-pitch font of the "Terminal" cell size, the same on every machine.
QFont terminalFont()
{
    for (const char* family : {"Terminus", "DejaVu Sans Mono"}) {
        QFont f(QString::fromLatin1(family));
        f.setPixelSize(kPixelHeight);
        f.setFixedPitch(true);
        f.setStyleHint(QFont::Monospace, QFont::NoAntialias);
        if (QFontInfo(f).family().compare(QLatin1String(family), Qt::CaseInsensitive) == 0)
            return withTerminalCells(f);
    }
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(kPixelHeight);
    return withTerminalCells(f);
}
} // namespace

TAdTerminal::TAdTerminal(QWidget* parent) : QWidget(parent), font_(terminalFont())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Terminal"));
    const QFontMetrics fm(font_);
    cellWidth_ = fm.horizontalAdvance(QLatin1Char('M'));
    lineHeight_ = qMax(kPixelHeight, fm.height());
    ascent_ = fm.ascent();
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setPageStep(TTerminalBuffer::ScreenRows);
    scrollBar_->setRange(0, 0);
    connect(scrollBar_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    connect(refreshTimer_, &QTimer::timeout, this, &TAdTerminal::Refresh);
}

TAdTerminal::~TAdTerminal() = default;

void TAdTerminal::WriteString(QByteArrayView bytes)
{
    if (buffer_.Write(bytes) > 0)
        QApplication::beep(); // one beep for a burst of bells
    if (!refreshDue_) {
        refreshDue_ = true;
        refreshTimer_->start(0);
    }
}

// Runs once after any number of writes: follows the new text when the view
// was at the bottom, otherwise keeps the rows the user looks at in place.
void TAdTerminal::Refresh()
{
    refreshDue_ = false;
    const bool atBottom = scrollBar_->value() == scrollBar_->maximum();
    const long long moved = buffer_.ScrolledRows() - shownScrolled_;
    const int grown = buffer_.RowCount() - TTerminalBuffer::ScreenRows - scrollBar_->maximum();
    const int dropped = int(qMin<long long>(moved - grown, TTerminalBuffer::Capacity));
    shownScrolled_ = buffer_.ScrolledRows();
    const int top = scrollBar_->value() - dropped;
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_->setRange(0, buffer_.RowCount() - TTerminalBuffer::ScreenRows);
    scrollBar_->setValue(atBottom ? scrollBar_->maximum() : qMax(0, top));
    update();
}

int TAdTerminal::TopRow() const { return scrollBar_->value(); }

void TAdTerminal::SetColor(const QColor& c)
{
    color_ = c;
    update();
}

void TAdTerminal::SetFontColor(const QColor& c)
{
    fontColor_ = c;
    update();
}

QString TAdTerminal::RowText(QByteArrayView row)
{
    QString text = Cp1252::ToUnicode(row);
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return text;
}

QSize TAdTerminal::sizeHint() const
{
    return {2 * kMargin + TTerminalBuffer::Columns * cellWidth_ + scrollBar_->sizeHint().width(),
            2 * kMargin + TTerminalBuffer::ScreenRows * lineHeight_};
}

void TAdTerminal::resizeEvent(QResizeEvent*)
{
    const int w = scrollBar_->sizeHint().width();
    scrollBar_->setGeometry(width() - w, 0, w, height());
}

void TAdTerminal::wheelEvent(QWheelEvent* e) { QApplication::sendEvent(scrollBar_, e); }

void TAdTerminal::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color_);
    p.setFont(font_);
    p.setPen(fontColor_);
    const int top = scrollBar_->value();
    for (int r = 0; r < TTerminalBuffer::ScreenRows && top + r < buffer_.RowCount(); ++r)
        p.drawText(kMargin, kMargin + r * lineHeight_ + ascent_, RowText(buffer_.Row(top + r)));
    // An underline cursor while the screen is in view.
    const int screenTop = buffer_.RowCount() - TTerminalBuffer::ScreenRows;
    const int cursorRow = screenTop + buffer_.CursorRow() - top;
    if (cursorRow >= 0 && cursorRow < TTerminalBuffer::ScreenRows) {
        const int col = qMin(buffer_.CursorColumn(), TTerminalBuffer::Columns - 1);
        p.fillRect(kMargin + col * cellWidth_, kMargin + cursorRow * lineHeight_ + lineHeight_ - 2, cellWidth_, 2,
                   fontColor_);
    }
}
