#pragma once
// Holds a window's repaints to one a frame. Qt repaints a window at the next
// turn of the event loop after any of its widgets asks; a stream of changes
// (lines handled batch after batch, each changing the terminal and the LED
// fields) would repaint, and send a frame to the display server, as often
// as the loop turns. The pacer lets a repaint through at once when the last
// one is a frame old, and otherwise holds it to the frame's end, where one
// repaint draws everything that changed meanwhile. So the last change of a
// stream is on the screen within a frame, and a single change at once.

#include <QElapsedTimer>
#include <QObject>

class QTimer;
class QWidget;

class TFramePacer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;

    // Paces the top-level window it is made for (and is owned by it).
    explicit TFramePacer(QWidget* window);

    // Repaints that went through, at once or at a frame's end.
    int Frames() const { return frames_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Release();

    QWidget* window_;
    QTimer* timer_;
    QElapsedTimer sinceFrame_; // invalid until the first repaint
    bool releasing_ = false;
    int frames_ = 0;
};
