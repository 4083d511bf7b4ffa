#pragma once
// Terminal pane stand-in: shows what is written into it, 65 x 17 with a
// scroll-back (200 rows unless told otherwise) and a scroll bar. It never
// reads the port and never sends anything.
//
// What the user does with it: selects with the mouse (or Select All) and
// copies (Ctrl+C, the context menu) as plain text, one line for each
// received line; clears it; finds text in the scroll-back (Ctrl+F); and
// views it with each row's arrival time in front, or with the bytes that
// are not plain text escaped as the capture file writes them.

#include "platform/widgets/TerminalBuffer.h"
#include "platform/widgets/TerminalText.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QWidget>

class QAction;
class QLineEdit;
class QScrollBar;
class QTimer;

class TAdTerminal : public QWidget {
    Q_OBJECT
public:
    // Cell widths: the width the window's layout was drawn for, and the
    // narrower one of the time view, where 13 more columns must fit.
    static constexpr int CellWidth = 8;
    static constexpr int TimeViewCellWidth = 7;
    static constexpr int LineHeight = 12;

    explicit TAdTerminal(QWidget* parent = nullptr);
    ~TAdTerminal() override;

    // Appends bytes as if they had arrived from a line; the text is taken at
    // once and shown at the next turn of the event loop, once for any number
    // of writes. Rows begun before that turn carry the time of its first
    // write. (While text streams in, the main window paints once a frame:
    // TFramePacer.)
    void WriteString(QByteArrayView bytes);

    bool Active() const { return active_; }
    void SetActive(bool on) { active_ = on; }
    QColor Color() const { return color_; }
    void SetColor(const QColor& c);
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& c);

    // The views, each off unless asked for.
    bool ShowTimes() const { return showTimes_; }
    void SetShowTimes(bool on);
    bool Escaped() const { return buffer_.Escaped(); }
    void SetEscaped(bool on);
    // Rows kept in all (TTerminalBuffer's bounds apply).
    int ScrollBack() const { return buffer_.Capacity(); }
    void SetScrollBack(int rows);

    // Selection and clipboard.
    bool HasSelection() const { return !selection_.Empty(); }
    TTerminalRange Selection() const { return selection_; }
    void SetSelection(TTerminalRange range);
    QString SelectedText() const;
    void SelectAll();
    void Copy();
    void Clear();

    // Find: opens the find field; FindText selects the next place the text
    // occurs (backwards: the one before, toward older rows) and scrolls to
    // it. False when the text is nowhere.
    void ShowFind();
    bool FindText(const QString& text, bool backwards);
    QLineEdit* FindField() const { return findField_; }

    // The context menu's items; their shortcuts work while the window is
    // active.
    QAction* puCopy = nullptr;
    QAction* puSelectAll = nullptr;
    QAction* puClear = nullptr;
    QAction* puFind = nullptr;

    const TTerminalBuffer& Buffer() const { return buffer_; }
    // The scroll bar's position: index of the top row shown.
    int TopRow() const;
    // The row as drawn (Windows-1252, control codes as blanks).
    static QString RowText(QByteArrayView row) { return TerminalText::RowText(row); }
    // Where a row's cell starts in the widget, as drawn now.
    QPoint CellPosition(int rowIndex, int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void Refresh();
    // After the rows were drawn anew: the view at the bottom, no selection.
    void Restart();
    int Cell() const { return showTimes_ ? TimeViewCellWidth : CellWidth; }
    int TextLeft() const;
    TTerminalPoint PointAt(QPoint pos) const;
    void ScrollTo(long long rowNumber);
    void PlaceFindField();
    void OfferSelection(); // to X11's primary selection

    bool active_ = false;
    QColor color_ = Qt::black;
    QColor fontColor_ = QColor(192, 192, 192);
    bool showTimes_ = false;

    TTerminalBuffer buffer_;
    QScrollBar* scrollBar_ = nullptr;
    QFont font_;     // cells CellWidth wide
    QFont timeFont_; // cells TimeViewCellWidth wide
    int ascent_ = 10;
    QTimer* refreshTimer_ = nullptr;
    bool refreshDue_ = false;     // writes wait for the next Refresh
    qint64 writeTime_ = 0;        // of the writes that wait
    long long shownScrolled_ = 0; // buffer_.ScrolledRows() at the last refresh
    TTerminalRange selection_;
    bool selecting_ = false; // the left button is down
    QLineEdit* findField_ = nullptr;
};
