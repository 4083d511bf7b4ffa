#include "platform/widgets/AdTerminal.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace {
constexpr int kPixelHeight = 12; // the classic "Terminal" font's cell height
constexpr int kMargin = 2;
constexpr int kFindWidth = 180;

// Fixed-pitch fonts at 12 px are narrower than the Terminal font's 8 px
// cells; spacing between the letters keeps the columns where the layout
// drew them (and makes the time view's narrower cells).
QFont withCells(QFont f, int cellWidth)
{
    const qreal advance = QFontMetricsF(f).horizontalAdvance(QLatin1Char('M'));
    if (advance != cellWidth)
        f.setLetterSpacing(QFont::AbsoluteSpacing, cellWidth - advance);
    return f;
}

// A fixed-pitch font of the "Terminal" cell height, the same on every
// machine, its cells cellWidth wide.
QFont terminalFont(int cellWidth)
{
    for (const char* family : {"Terminus", "DejaVu Sans Mono"}) {
        QFont f(QString::fromLatin1(family));
        f.setPixelSize(kPixelHeight);
        f.setFixedPitch(true);
        f.setStyleHint(QFont::Monospace, QFont::NoAntialias);
        if (QFontInfo(f).family().compare(QLatin1String(family), Qt::CaseInsensitive) == 0)
            return withCells(f, cellWidth);
    }
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(kPixelHeight);
    return withCells(f, cellWidth);
}

// The line shown in the find field when the text is nowhere.
const QString kNotFoundStyle = QStringLiteral("QLineEdit { color: #c00000; }");
} // namespace

// A key in the find field: Enter finds the place before (older rows), Shift+Enter
// the one after, Escape closes the field.
class TFindField : public QLineEdit {
public:
    explicit TFindField(TAdTerminal* terminal) : QLineEdit(terminal), terminal_(terminal) { }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            const bool found = terminal_->FindText(text(), !(e->modifiers() & Qt::ShiftModifier));
            setStyleSheet(found ? QString() : kNotFoundStyle);
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            hide();
            terminal_->setFocus();
            return;
        }
        QLineEdit::keyPressEvent(e);
        setStyleSheet(QString());
    }

private:
    TAdTerminal* terminal_;
};

TAdTerminal::TAdTerminal(QWidget* parent)
    : QWidget(parent), font_(terminalFont(CellWidth)), timeFont_(terminalFont(TimeViewCellWidth))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Terminal"));
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    ascent_ = qMin(QFontMetrics(font_).ascent(), LineHeight - 1);
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setCursor(Qt::ArrowCursor);
    scrollBar_->setPageStep(TTerminalBuffer::ScreenRows);
    scrollBar_->setRange(0, 0);
    connect(scrollBar_, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    connect(refreshTimer_, &QTimer::timeout, this, &TAdTerminal::Refresh);

    // The context menu's items. Nothing here ever writes to the port.
    const auto item = [this](const char* name, const char* caption, const QKeySequence& keys, auto slot) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    puCopy = item("puCopy", "&Copy", QKeySequence::Copy, [this] { Copy(); });
    puSelectAll = item("puSelectAll", "Select &All", QKeySequence::SelectAll, [this] { SelectAll(); });
    puClear = item("puClear", "C&lear", QKeySequence(), [this] { Clear(); });
    puFind = item("puFind", "&Find\u2026", QKeySequence::Find, [this] { ShowFind(); });

    findField_ = new TFindField(this);
    findField_->setObjectName(QStringLiteral("TerminalFind"));
    findField_->setPlaceholderText(QStringLiteral("Find (Enter: older, Shift+Enter: newer)"));
    findField_->setAccessibleName(QStringLiteral("Find in the terminal"));
    findField_->setCursor(Qt::IBeamCursor);
    findField_->hide();
}

TAdTerminal::~TAdTerminal() = default;

void TAdTerminal::WriteString(QByteArrayView bytes)
{
    if (!refreshDue_) {
        // One clock reading for everything written before the next refresh:
        // those bytes came in one turn of the event loop.
        refreshDue_ = true;
        writeTime_ = QDateTime::currentMSecsSinceEpoch();
        refreshTimer_->start(0);
    }
    if (buffer_.Write(bytes, writeTime_) > 0)
        QApplication::beep(); // one beep for a burst of bells
}

// Runs once after any number of writes: follows the new text when the view
// was at the bottom, otherwise keeps the rows the user looks at in place.
void TAdTerminal::Refresh()
{
    refreshDue_ = false;
    const bool atBottom = scrollBar_->value() == scrollBar_->maximum();
    const long long moved = buffer_.ScrolledRows() - shownScrolled_;
    const int grown = buffer_.RowCount() - TTerminalBuffer::ScreenRows - scrollBar_->maximum();
    const int dropped = int(qMin<long long>(moved - grown, buffer_.Capacity()));
    shownScrolled_ = buffer_.ScrolledRows();
    const int top = scrollBar_->value() - dropped;
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_->setRange(0, buffer_.RowCount() - TTerminalBuffer::ScreenRows);
    scrollBar_->setValue(atBottom ? scrollBar_->maximum() : qMax(0, top));
    update();
}

void TAdTerminal::Restart()
{
    selection_ = {};
    shownScrolled_ = buffer_.ScrolledRows();
    const QSignalBlocker quiet(scrollBar_);
    scrollBar_->setRange(0, buffer_.RowCount() - TTerminalBuffer::ScreenRows);
    scrollBar_->setValue(scrollBar_->maximum());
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

void TAdTerminal::SetShowTimes(bool on)
{
    showTimes_ = on;
    updateGeometry();
    update();
}

void TAdTerminal::SetEscaped(bool on)
{
    if (on == buffer_.Escaped())
        return;
    buffer_.SetEscaped(on);
    Restart();
}

void TAdTerminal::SetScrollBack(int rows)
{
    if (TTerminalBuffer::BoundedCapacity(rows) == buffer_.Capacity())
        return;
    buffer_.SetCapacity(rows);
    Restart();
}

void TAdTerminal::SetSelection(TTerminalRange range)
{
    selection_ = range.Begin < range.End ? range : TTerminalRange{range.End, range.Begin};
    update();
}

QString TAdTerminal::SelectedText() const { return TerminalText::Selected(buffer_, selection_, showTimes_); }

void TAdTerminal::SelectAll()
{
    SetSelection(TerminalText::Whole(buffer_));
    OfferSelection();
}

void TAdTerminal::Copy()
{
    if (HasSelection())
        QGuiApplication::clipboard()->setText(SelectedText());
}

void TAdTerminal::OfferSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && HasSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

void TAdTerminal::Clear()
{
    buffer_.Clear();
    Restart();
}

void TAdTerminal::ShowFind()
{
    PlaceFindField();
    findField_->show();
    findField_->raise();
    findField_->setFocus();
    findField_->selectAll();
}

bool TAdTerminal::FindText(const QString& text, bool backwards)
{
    // From the place found last; without one, from the end (backwards) or the top.
    const long long first = buffer_.FirstRowNumber();
    TTerminalPoint from = backwards ? TTerminalPoint{first + buffer_.RowCount(), 0} : TTerminalPoint{first, -1};
    if (HasSelection())
        from = selection_.Begin;
    const std::optional<TTerminalRange> found = TerminalText::Find(buffer_, text, from, backwards);
    if (!found)
        return false;
    SetSelection(*found);
    ScrollTo(found->Begin.Row);
    return true;
}

void TAdTerminal::ScrollTo(long long rowNumber)
{
    const int index = int(rowNumber - buffer_.FirstRowNumber());
    const int top = scrollBar_->value();
    if (index < top || index >= top + TTerminalBuffer::ScreenRows)
        scrollBar_->setValue(qBound(0, index - TTerminalBuffer::ScreenRows / 2, scrollBar_->maximum()));
}

void TAdTerminal::PlaceFindField()
{
    const int h = findField_->sizeHint().height();
    findField_->setGeometry(width() - scrollBar_->width() - kFindWidth - kMargin, kMargin, kFindWidth, h);
}

int TAdTerminal::TextLeft() const { return kMargin + (showTimes_ ? TerminalText::kTimeColumns * Cell() : 0); }

QPoint TAdTerminal::CellPosition(int rowIndex, int column) const
{
    return {TextLeft() + column * Cell(), kMargin + (rowIndex - TopRow()) * LineHeight};
}

TTerminalPoint TAdTerminal::PointAt(QPoint pos) const
{
    const int index =
        qBound(0, TopRow() + (pos.y() - kMargin) / LineHeight - (pos.y() < kMargin ? 1 : 0), buffer_.RowCount() - 1);
    // The boundary nearest the pointer, as text fields do.
    const int column = qBound(0, (pos.x() - TextLeft() + Cell() / 2) / Cell(), TTerminalBuffer::Columns);
    return {buffer_.FirstRowNumber() + index, column};
}

QSize TAdTerminal::sizeHint() const
{
    const int columns = TTerminalBuffer::Columns + (showTimes_ ? TerminalText::kTimeColumns : 0);
    return {2 * kMargin + columns * Cell() + scrollBar_->sizeHint().width(),
            2 * kMargin + TTerminalBuffer::ScreenRows * LineHeight};
}

void TAdTerminal::resizeEvent(QResizeEvent*)
{
    const int w = scrollBar_->sizeHint().width();
    scrollBar_->setGeometry(width() - w, 0, w, height());
    PlaceFindField();
}

void TAdTerminal::wheelEvent(QWheelEvent* e) { QApplication::sendEvent(scrollBar_, e); }

void TAdTerminal::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(e);
    const TTerminalPoint at = PointAt(e->position().toPoint());
    // Shift extends the selection from its start.
    SetSelection({(e->modifiers() & Qt::ShiftModifier) && HasSelection() ? selection_.Begin : at, at});
    selecting_ = true;
}

void TAdTerminal::mouseMoveEvent(QMouseEvent* e)
{
    if (!selecting_)
        return;
    // Dragged beyond the text: the rows move under the pointer.
    const int y = int(e->position().y());
    if (y < 0)
        scrollBar_->setValue(scrollBar_->value() - 1);
    else if (y >= height())
        scrollBar_->setValue(scrollBar_->value() + 1);
    const TTerminalPoint at = PointAt(e->position().toPoint());
    const TTerminalPoint anchor = selection_.Begin == at ? selection_.End : selection_.Begin;
    selection_ = anchor < at ? TTerminalRange{anchor, at} : TTerminalRange{at, anchor};
    update();
}

void TAdTerminal::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        OfferSelection();
    }
}

void TAdTerminal::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu menu(this);
    puCopy->setEnabled(HasSelection());
    menu.addAction(puCopy);
    menu.addAction(puSelectAll);
    menu.addSeparator();
    menu.addAction(puFind);
    menu.addAction(puClear);
    menu.exec(e->globalPos());
    puCopy->setEnabled(true);
}

void TAdTerminal::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color_);
    const QFont& font = showTimes_ ? timeFont_ : font_;
    p.setFont(font);
    const int cell = Cell(), left = TextLeft();
    const int top = scrollBar_->value();
    const long long first = buffer_.FirstRowNumber();
    QColor timeColor = fontColor_;
    timeColor.setAlphaF(0.6f);
    for (int r = 0; r < TTerminalBuffer::ScreenRows && top + r < buffer_.RowCount(); ++r) {
        const int index = top + r;
        const int y = kMargin + r * LineHeight;
        const int baseline = y + ascent_;
        if (showTimes_ && !buffer_.RowContinues(index) && buffer_.RowTime(index)) {
            p.setPen(timeColor);
            p.drawText(kMargin, baseline, TerminalText::TimeText(buffer_.RowTime(index)));
        }
        const QString text = RowText(buffer_.Row(index));
        p.setPen(fontColor_);
        p.drawText(left, baseline, text);
        // The selected cells of this row, in reverse.
        const long long n = first + index;
        if (HasSelection() && selection_.Begin.Row <= n && n <= selection_.End.Row) {
            const int from = n == selection_.Begin.Row ? selection_.Begin.Column : 0;
            const int to = n == selection_.End.Row ? selection_.End.Column : TTerminalBuffer::Columns;
            if (to > from) {
                p.fillRect(left + from * cell, y, (to - from) * cell, LineHeight, fontColor_);
                p.setPen(color_);
                p.drawText(left + from * cell, baseline, text.mid(from, to - from));
            }
        }
    }
    // An underline cursor while the screen is in view.
    const int screenTop = buffer_.RowCount() - TTerminalBuffer::ScreenRows;
    const int cursorRow = screenTop + buffer_.CursorRow() - top;
    if (cursorRow >= 0 && cursorRow < TTerminalBuffer::ScreenRows) {
        const int col = qMin(buffer_.CursorColumn(), TTerminalBuffer::Columns - 1);
        p.fillRect(left + col * cell, kMargin + cursorRow * LineHeight + LineHeight - 2, cell, 2, fontColor_);
    }
}
