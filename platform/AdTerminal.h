#pragma once
// Terminal pane stand-in: shows what is written into it, 65 x 17 with a
// 200-row scroll-back. It never reads the port.

#include <QByteArray>
#include <QColor>
#include <QWidget>

class TApdComPort;

class TAdTerminal : public QWidget {
    Q_OBJECT
public:
    explicit TAdTerminal(QWidget* parent = nullptr);
    ~TAdTerminal() override;

    // Appends bytes as if they had arrived from a line; drawn shortly after.
    void WriteString(const QByteArray& bytes);

    void SetComPort(TApdComPort* port) { port_ = port; }
    bool Active() const { return active_; }
    void SetActive(bool on) { active_ = on; }
    QColor Color() const { return color_; }
    void SetColor(const QColor& c);
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& c);

private:
    TApdComPort* port_ = nullptr;
    bool active_ = false;
    QColor color_ = Qt::black;
    QColor fontColor_ = QColor(192, 192, 192);
};
