#pragma once
// Terminal pane stand-in: shows what is written into it, 65 x 17 with a
// 200-row scroll-back and a scroll bar. It never reads the port.

#include "platform/widgets/TerminalBuffer.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QWidget>

class QScrollBar;
class QTimer;

class TAdTerminal : public QWidget {
    Q_OBJECT
public:
    explicit TAdTerminal(QWidget* parent = nullptr);
    ~TAdTerminal() override;

    // Appends bytes as if they had arrived from a line; the text is taken at
    // once and shown at the next turn of the event loop, once for any number
    // of writes. (While text streams in, the main window paints once a
    // frame: TFramePacer.)
    void WriteString(QByteArrayView bytes);

    bool Active() const { return active_; }
    void SetActive(bool on) { active_ = on; }
    QColor Color() const { return color_; }
    void SetColor(const QColor& c);
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& c);

    const TTerminalBuffer& Buffer() const { return buffer_; }
    // The scroll bar's position: index of the top row shown.
    int TopRow() const;
    // The row as drawn (Windows-1252, control codes as blanks).
    static QString RowText(QByteArrayView row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void Refresh();

    bool active_ = false;
    QColor color_ = Qt::black;
    QColor fontColor_ = QColor(192, 192, 192);

    TTerminalBuffer buffer_;
    QScrollBar* scrollBar_ = nullptr;
    QFont font_;
    int cellWidth_ = 6;
    int lineHeight_ = 12;
    int ascent_ = 10;
    QTimer* refreshTimer_ = nullptr;
    bool refreshDue_ = false;     // writes wait for the next Refresh
    long long shownScrolled_ = 0; // buffer_.ScrolledRows() at the last refresh
};
