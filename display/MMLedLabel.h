#pragma once
// TMMLEDLABEL: an LED dot-matrix text field of NumChars cells of 11 x 13 pixels.

#include <QByteArray>
#include <QColor>
#include <QWidget>

enum TLEDFontSize { fs11x13, fs11x13_bold };
enum TLEDAlignment { taLeftJustify, taRightJustify };

class TMMLEDLABEL : public QWidget {
    Q_OBJECT
public:
    explicit TMMLEDLABEL(QWidget* parent = nullptr);
    ~TMMLEDLABEL() override;

    // 8-bit text, held NUL-terminated; setting the text it holds is ignored.
    QByteArray Caption() const { return caption_; }
    void SetCaption(const QByteArray& text);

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
    int StartStep() const { return startStep_; }
    QColor LEDColor() const { return ledColor_; }
    void SetLEDColor(const QColor& c);
    QColor InactiveColor() const { return inactiveColor_; }
    void SetInactiveColor(const QColor& c);
    QColor BackgroundColor() const { return background_; }
    void SetBackgroundColor(const QColor& c);
    bool DrawInactive() const { return drawInactive_; }
    void SetDrawInactive(bool on);

    // One tick of the step timer (tests drive it directly).
    void Step();

private:
    QByteArray caption_;
    int numChars_ = 8;
    TLEDFontSize fontSize_ = fs11x13;
    TLEDAlignment alignment_ = taLeftJustify;
    bool autoScroll_ = false;
    int scrollSpeed_ = 1000;
    int currentStep_ = 0;
    int startStep_ = 0;
    QColor ledColor_ = QColor(0, 255, 255);
    QColor inactiveColor_ = QColor(0, 0, 128);
    QColor background_ = Qt::black;
    bool drawInactive_ = true;
};
