#include "display/MMLedLabel.h"

// Placeholder: the full control replaces this file.
TMMLEDLABEL::TMMLEDLABEL(QWidget* parent) : QWidget(parent) {}
TMMLEDLABEL::~TMMLEDLABEL() = default;
void TMMLEDLABEL::SetCaption(const QByteArray& text) { caption_ = text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0')); update(); }
void TMMLEDLABEL::SetNumChars(int n) { numChars_ = n; setFixedSize(4 + 11 * n, 17); }
void TMMLEDLABEL::SetFontSize(TLEDFontSize size) { fontSize_ = size; }
void TMMLEDLABEL::SetAlignment(TLEDAlignment a) { alignment_ = a; }
void TMMLEDLABEL::SetAutoScroll(bool on) { autoScroll_ = on; }
void TMMLEDLABEL::SetScrollSpeed(int periodMs) { scrollSpeed_ = periodMs; }
void TMMLEDLABEL::SetCurrentStep(int step) { currentStep_ = step; }
void TMMLEDLABEL::SetLEDColor(const QColor& c) { ledColor_ = c; }
void TMMLEDLABEL::SetInactiveColor(const QColor& c) { inactiveColor_ = c; }
void TMMLEDLABEL::SetBackgroundColor(const QColor& c) { background_ = c; }
void TMMLEDLABEL::SetDrawInactive(bool on) { drawInactive_ = on; }
void TMMLEDLABEL::Step() {}
