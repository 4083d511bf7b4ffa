#include "display/MMLedLabel.h"

#include "platform/base/Errors.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <cstring>

namespace {
// Where a scrolling field starts again after the end of its text: the
// first character, for every field.
constexpr int kStartStep = 0;
} // namespace

TMMLEDLABEL::TMMLEDLABEL(QWidget* parent) : QWidget(parent)
{
    // The field covers its whole rectangle, so nothing beneath needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    stepTimer_ = new QTimer(this);
    stepTimer_->setTimerType(Qt::PreciseTimer); // even steps, also at 4 per second
    connect(stepTimer_, &QTimer::timeout, this, [this] { Guarded([this] { Step(); }); });
    SetNumChars(8);
}

TMMLEDLABEL::~TMMLEDLABEL() = default;

void TMMLEDLABEL::SetCaption(QByteArrayView text)
{
    const void* nul = text.isEmpty() ? nullptr : std::memchr(text.data(), '\0', size_t(text.size()));
    const QByteArrayView held = nul ? text.first(static_cast<const char*>(nul) - text.data()) : text;
    if (held == QByteArrayView(caption_))
        return;
    // The text's own storage is reused while nobody shares it and it does
    // not hold the new text itself.
    const auto own = quintptr(caption_.constData()), at = quintptr(held.data());
    const bool overlaps = at < own + quintptr(caption_.capacity()) && own < at + quintptr(held.size());
    if (caption_.isDetached() && !overlaps && held.size() <= caption_.capacity()) {
        caption_.resize(held.size());
        std::memcpy(caption_.data(), held.data(), size_t(held.size()));
    } else {
        caption_ = held.toByteArray();
    }
    Redraw();
}

void TMMLEDLABEL::SetNumChars(int n)
{
    numChars_ = qMax(0, n);
    setFixedSize(2 * Border + LedFont::CellWidth * numChars_, FieldHeight);
    Redraw();
}

void TMMLEDLABEL::SetFontSize(TLEDFontSize size)
{
    if (size == fontSize_)
        return;
    fontSize_ = size;
    InvalidateColours();
}

void TMMLEDLABEL::SetAlignment(TLEDAlignment a)
{
    if (a == alignment_)
        return;
    alignment_ = a;
    Redraw();
}

void TMMLEDLABEL::SetAutoScroll(bool on)
{
    if (on == autoScroll_)
        return;
    autoScroll_ = on;
    if (on) {
        if (currentStep_ > caption_.size())
            currentStep_ = kStartStep;
        alignment_ = taLeftJustify; // stepping is defined for left-aligned text
    }
    RestartTimer();
    Redraw();
}

void TMMLEDLABEL::SetScrollSpeed(int periodMs)
{
    if (periodMs == scrollSpeed_)
        return;
    scrollSpeed_ = periodMs;
    RestartTimer();
}

void TMMLEDLABEL::SetCurrentStep(int step)
{
    if (step == currentStep_ || step < 0 || step > caption_.size())
        return;
    currentStep_ = step;
    Redraw();
}

void TMMLEDLABEL::SetLEDColor(const QColor& c)
{
    ledColor_ = c;
    InvalidateColours();
}

void TMMLEDLABEL::SetInactiveColor(const QColor& c)
{
    inactiveColor_ = c;
    InvalidateColours();
}

void TMMLEDLABEL::SetBackgroundColor(const QColor& c)
{
    background_ = c;
    InvalidateColours();
}

void TMMLEDLABEL::SetDrawInactive(bool on)
{
    drawInactive_ = on;
    InvalidateColours();
}

void TMMLEDLABEL::Step()
{
    // A change not drawn yet keeps the step it was made at.
    Compose();
    ++currentStep_;
    if (isVisible()) {
        frameDue_ = true;
        if (Compose())
            RequestPaint();
    }
    // The frame past the end (all blank) has been taken above; the next tick
    // starts the text again.
    if (currentStep_ >= caption_.size())
        currentStep_ = kStartStep;
}

// Period 0 (or below) stops the stepping; any change starts a fresh period.
void TMMLEDLABEL::RestartTimer()
{
    if (autoScroll_ && scrollSpeed_ > 0)
        stepTimer_->start(scrollSpeed_);
    else
        stepTimer_->stop();
}

QByteArray TMMLEDLABEL::ComposeFrame() const
{
    QByteArray frame(numChars_, char(LedFont::BlankCode));
    char* cells = frame.data();
    const char* text = caption_.constData();
    const qsizetype len = caption_.size();
    if (alignment_ == taRightJustify) {
        const qsizetype shown = qMin<qsizetype>(len, numChars_);
        for (qsizetype i = 0; i < shown; ++i)
            cells[numChars_ - shown + i] = char(LedFont::GlyphCode(uchar(text[len - shown + i])));
    } else {
        for (qsizetype i = 0; i < numChars_ && currentStep_ + i < len; ++i)
            cells[i] = char(LedFont::GlyphCode(uchar(text[currentStep_ + i])));
    }
    return frame;
}

QByteArray TMMLEDLABEL::Frame() const
{
    Compose();
    return frame_;
}

// Brings the frame up to the state; true when it changed.
bool TMMLEDLABEL::Compose() const
{
    if (!frameDue_)
        return false;
    frameDue_ = false;
    QByteArray frame = ComposeFrame();
    if (frame == frame_)
        return false;
    frame_ = std::move(frame);
    cacheRatio_ = 0;
    return true;
}

// The state changed: a new frame is due, composed when it is painted (or
// looked at), and one paint is asked for however many changes come first.
void TMMLEDLABEL::Redraw()
{
    frameDue_ = true;
    RequestPaint();
}

void TMMLEDLABEL::RequestPaint()
{
    if (!paintPending_ && isVisible()) {
        paintPending_ = true;
        update();
    }
}

void TMMLEDLABEL::InvalidateColours()
{
    colouredStrip_ = QImage();
    cacheRatio_ = 0;
    RequestPaint();
}

const QImage& TMMLEDLABEL::ColouredStrip() const
{
    if (colouredStrip_.isNull()) {
        const QRgb lit = ledColor_.rgb();
        const QRgb bg = background_.rgb();
        const QRgb unlit = drawInactive_ ? inactiveColor_.rgb() : bg;
        colouredStrip_ = LedFont::Strip(fontSize_).copy();
        for (int y = 0; y < colouredStrip_.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(colouredStrip_.scanLine(y));
            for (int x = 0; x < colouredStrip_.width(); ++x)
                line[x] = line[x] == LedFont::Lit ? lit : line[x] == LedFont::Unlit ? unlit : bg;
        }
    }
    return colouredStrip_;
}

QImage TMMLEDLABEL::Render(qreal devicePixelRatio) const
{
    using namespace LedFont;
    Compose();
    QImage image(2 * Border + CellWidth * numChars_, FieldHeight, QImage::Format_RGB32);
    image.fill(Qt::black); // the border; the cells cover all the rest
    const QImage& strip = ColouredStrip();
    for (int i = 0; i < frame_.size(); ++i) {
        const int code = uchar(frame_[i]);
        for (int y = 0; y < CellHeight; ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(strip.constScanLine(CellY(code) + y)) + CellX(code);
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(Border + y)) + Border + i * CellWidth;
            std::memcpy(dst, src, CellWidth * sizeof(QRgb));
        }
    }
    if (devicePixelRatio == 1.0)
        return image;
    // Nearest-neighbour scaling keeps every dot sharp-edged on dense screens.
    QImage scaled = image.scaled(qRound(image.width() * devicePixelRatio), qRound(image.height() * devicePixelRatio),
                                 Qt::IgnoreAspectRatio, Qt::FastTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

void TMMLEDLABEL::paintEvent(QPaintEvent*)
{
    paintPending_ = false;
    ++paints_;
    Compose();
    const qreal ratio = devicePixelRatioF();
    if (cacheRatio_ != ratio) {
        cache_ = Render(ratio);
        cacheRatio_ = ratio;
    }
    QPainter(this).drawImage(0, 0, cache_);
}

// A hidden field keeps stepping without drawing; when it shows again it
// draws the step it has reached.
void TMMLEDLABEL::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    paintPending_ = false;
    Redraw();
}
