#pragma once
// TMMLEDLABEL: an LED dot-matrix text field of NumChars cells of 11 x 13
// pixels inside a 2-pixel black border. A scrolling field moves its text one
// cell to the left per ScrollSpeed milliseconds, driven by a timer on the UI
// event loop.

#include "display/LedFont.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QImage>
#include <QWidget>

class QTimer;

enum TLEDAlignment { taLeftJustify, taRightJustify };

class TMMLEDLABEL : public QWidget {
    Q_OBJECT
public:
    static constexpr int Border = 2;
    static constexpr int FieldHeight = 2 * Border + LedFont::CellHeight; // 17

    explicit TMMLEDLABEL(QWidget* parent = nullptr);
    ~TMMLEDLABEL() override;

    // 8-bit text, held NUL-terminated; setting the text it holds is ignored.
    QByteArray Caption() const { return caption_; }
    void SetCaption(QByteArrayView text);

    int NumChars() const { return numChars_; }
    void SetNumChars(int n);
    TLEDFontSize FontSize() const { return fontSize_; }
    void SetFontSize(TLEDFontSize size);
    TLEDAlignment Alignment() const { return alignment_; }
    void SetAlignment(TLEDAlignment a);
    bool AutoScroll() const { return autoScroll_; }
    void SetAutoScroll(bool on);
    int ScrollSpeed() const { return scrollSpeed_; }
    void SetScrollSpeed(int periodMs);
    int CurrentStep() const { return currentStep_; }
    void SetCurrentStep(int step);
    void SetLEDColor(const QColor& c);
    void SetInactiveColor(const QColor& c);
    void SetBackgroundColor(const QColor& c);
    void SetDrawInactive(bool on);

    // One tick of the step timer (tests drive it directly).
    void Step();

    // The glyph codes the cells show now, left to right.
    QByteArray Frame() const;
    // The field as drawn, at a device-pixel ratio (whole-pixel dots, no smoothing).
    QImage Render(qreal devicePixelRatio) const;
    // The step timer, for looking at its period and phase.
    const QTimer* StepTimer() const { return stepTimer_; }
    // Paints done so far (for checking that repaints are coalesced).
    int PaintCount() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QByteArray ComposeFrame() const;
    bool Compose() const;
    void Redraw();
    void RequestPaint();
    void InvalidateColours();
    void RestartTimer();
    const QImage& ColouredStrip() const;

    QByteArray caption_;
    // The frame is composed when it is looked at or painted, not at every
    // change: a stream of lines changes the text far more often than the
    // screen shows it.
    mutable QByteArray frame_;
    mutable bool frameDue_ = false; // the state changed since frame_ was composed
    int numChars_ = 0;
    TLEDFontSize fontSize_ = fs11x13;
    TLEDAlignment alignment_ = taLeftJustify;
    bool autoScroll_ = false;
    int scrollSpeed_ = 1000;
    int currentStep_ = 0;
    QColor ledColor_ = QColor(0, 255, 255);
    QColor inactiveColor_ = QColor(0, 0, 128);
    QColor background_ = Qt::black;
    bool drawInactive_ = true;

    QTimer* stepTimer_ = nullptr;
    bool paintPending_ = false;
    int paints_ = 0;
    mutable QImage colouredStrip_; // the font strip in the field's colours
    QImage cache_;                 // the field at cacheRatio_
    mutable qreal cacheRatio_ = 0; // 0: cache out of date
};
