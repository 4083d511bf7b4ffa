#pragma once
// Holds a window's repaints to one a frame while a stream of changes goes
// on. Qt repaints a window at the next turn of the event loop after any of
// its widgets asks; lines handled batch after batch, each batch changing the
// terminal and the LED fields, would repaint it, and send a frame to the
// display server, as often as the loop turns.
//
// A repaint goes through at once when the last one is a frame old. One asked
// for sooner waits: for the frame's end while the stream goes on, and no
// longer than kQuietMs once it stops, so that the last change of a stream is
// on the screen at once. Whatever feeds the stream says so with Stir(),
// which costs next to nothing and may be called for every line.

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>

class QTimer;
class QWidget;

class TFramePacer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;
    static constexpr int kQuietMs = 2;

    // Paces the top-level window it is made for (and is owned by it).
    explicit TFramePacer(QWidget* window);

    // More is coming: a held repaint may wait for the frame's end.
    void Stir() { ++stirs_; }
    // Repaints that went through, at once or after waiting.
    int Frames() const { return frames_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Look();
    void Release();

    QWidget* window_;
    QTimer* timer_;            // looks every millisecond while a repaint is held
    QElapsedTimer sinceFrame_; // invalid until the first repaint
    uint64_t stirs_ = 0;
    uint64_t stirsSeen_ = 0; // at the last look
    int quietLooks_ = 0;     // looks in a row that found no stir
    bool releasing_ = false;
    int frames_ = 0;
};
