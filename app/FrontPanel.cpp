/*
 * Paints the car-radio face in code, layer by layer, into an image that the widget keeps and draws
 * whole on each paint. Render calls the drawing helpers in a fixed order: chassis, disc slot,
 * display window, buttons, and the knob last, each painting over the ones before. SetIndicators
 * stores which legends are lit and drops the cached image. paintEvent renders again only when that
 * cache is empty or the device-pixel ratio has changed, so a repaint with nothing new is a single
 * image copy.
 */
#include "app/FrontPanel.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>

namespace {
// Where the other controls of PanelRadio sit over the picture.
const QPointF kKnobCentre(68, 94);             // centre of the RadioText hot spot (54, 82, 28 x 24)
// The preset and function key rows take their left edge and width from this rectangle, so moving
// or resizing it moves those keys too.
const QRectF kDisplayWindow(143, 60, 303, 57); // behind PS, RT and the frequency

// The one blue of the face: knob halo, pointer dot, lit key legend and the ring round the seek
// pad.
const QColor kGlow(0x2f, 0x8c, 0xff);

QFont legendFont(int pixels, bool bold = true)
{
    // The SansSerif hint lets Qt pick another sans-serif face where this family is missing. Pixel
    // sizes keep the legends in step with the fixed 600 x 186 picture.
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void drawChassis(QPainter& p)
{
    const QRectF all(0, 0, TFrontPanel::PictureWidth, TFrontPanel::PictureHeight);
    QLinearGradient body(all.topLeft(), all.bottomLeft());
    body.setColorAt(0, QColor(0x3a, 0x3d, 0x43));
    body.setColorAt(0.08, QColor(0x2b, 0x2e, 0x33));
    body.setColorAt(0.7, QColor(0x1e, 0x20, 0x24));
    body.setColorAt(1, QColor(0x12, 0x13, 0x16));
    p.fillRect(all, body);

    // Brushed streaks, the same on every run.
    QRandomGenerator rng(186600);
    // 700 horizontal streaks; the fixed seed keeps their places between runs.
    for (int i = 0; i < 700; ++i) {
        // The half-pixel offset centres the 1-pixel line on one pixel row instead of smearing it
        // over two. Lengths run from 30 to 249 pixels, and alpha from 5 to 14, so the streaks only
        // tint the gradient.
        const qreal y = rng.bounded(TFrontPanel::PictureHeight) + 0.5;
        const qreal x = rng.bounded(TFrontPanel::PictureWidth);
        const qreal len = 30 + rng.bounded(220);
        const int shade = rng.bounded(2) ? 255 : 0;
        p.setPen(QPen(QColor(shade, shade, shade, 5 + int(rng.bounded(10))), 1));
        p.drawLine(QPointF(x, y), QPointF(x + len, y));
    }

    // The detachable face: a rounded plate with a seam around it.
    const QRectF face = all.adjusted(4, 4, -4, -4);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 200), 2));
    p.drawRoundedRect(face, 14, 14);
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    p.drawRoundedRect(face.adjusted(1.5, 1.5, -1.5, -1.5), 13, 13);
    // A soft gloss over the upper half.
    QLinearGradient gloss(face.topLeft(), QPointF(face.left(), face.center().y()));
    gloss.setColorAt(0, QColor(255, 255, 255, 22));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    // The bottom is pulled up by half the face's height, so the gloss covers only the upper half.
    p.drawRoundedRect(face.adjusted(2, 2, -2, -face.height() / 2), 12, 12);
}

// A push button of the face: dark rubber with a light top edge.
void drawButton(QPainter& p, const QRectF& r, const QString& legend, bool lit = false)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0x4a, 0x4e, 0x55));
    g.setColorAt(0.5, QColor(0x33, 0x36, 0x3b));
    g.setColorAt(1, QColor(0x23, 0x25, 0x29));
    p.setPen(QPen(QColor(0, 0, 0, 220), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 4, 4);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    // Inset 4 pixels at each end so the edge stays inside the corners of radius 4.
    p.drawLine(QPointF(r.left() + 4, r.top() + 1.5), QPointF(r.right() - 4, r.top() + 1.5));
    p.setFont(legendFont(9));
    // Among the calls in this file, only the AF function key is drawn lit.
    p.setPen(lit ? kGlow.lighter(130) : QColor(0xc8, 0xcd, 0xd4));
    p.drawText(r, Qt::AlignCenter, legend);
}

void drawKnob(QPainter& p, QPointF c, qreal radius, qreal pointerDegrees)
{
    // The recess and its blue ring of light.
    QRadialGradient halo(c, radius + 9);
    // The ring peaks at 0.86 of radius + 9. For the knob's radius of 30 that is about 33.5 pixels
    // from the centre, just outside the 33-pixel recess drawn next. The recess covers the inner
    // part of the glow, so only the outer fade shows.
    halo.setColorAt(0.78, QColor(kGlow.red(), kGlow.green(), kGlow.blue(), 0));
    halo.setColorAt(0.86, QColor(kGlow.red(), kGlow.green(), kGlow.blue(), 150));
    halo.setColorAt(1, QColor(kGlow.red(), kGlow.green(), kGlow.blue(), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, radius + 9, radius + 9);
    p.setBrush(QColor(0x08, 0x09, 0x0b));
    p.drawEllipse(c, radius + 3, radius + 3);

    // Knurled rim.
    p.setBrush(QColor(0x1c, 0x1e, 0x21));
    p.drawEllipse(c, radius, radius);
    p.setPen(QPen(QColor(255, 255, 255, 45), 1));
    // 60 knurl ticks, 6 degrees apart, each from 4 pixels inside the rim to its edge.
    for (int i = 0; i < 60; ++i) {
        const qreal a = qDegreesToRadians(i * 6.0);
        const QPointF dir(qCos(a), qSin(a));
        p.drawLine(c + dir * (radius - 4), c + dir * (radius - 0.5));
    }

    // Brushed aluminium cap: a conical sheen.
    const qreal cap = radius - 5;
    // The stops repeat high, mid, low twice, so two bright and two dark bands face each other
    // across the cap.
    QConicalGradient sheen(c, 45);
    const QColor hi(0xe4, 0xe8, 0xec), mid(0x8c, 0x92, 0x9a), lo(0x5a, 0x5f, 0x66);
    sheen.setColorAt(0.0, hi);
    sheen.setColorAt(0.125, mid);
    sheen.setColorAt(0.25, lo);
    sheen.setColorAt(0.375, mid);
    sheen.setColorAt(0.5, hi);
    sheen.setColorAt(0.625, mid);
    sheen.setColorAt(0.75, lo);
    sheen.setColorAt(0.875, mid);
    sheen.setColorAt(1.0, hi);
    p.setPen(QPen(QColor(0, 0, 0, 160), 1));
    p.setBrush(sheen);
    p.drawEllipse(c, cap, cap);
    // The dome's light comes from a third of the cap up and left of the centre, brightening the
    // top-left and darkening the rest.
    QRadialGradient dome(c - QPointF(cap / 3, cap / 3), cap * 1.4);
    dome.setColorAt(0, QColor(255, 255, 255, 60));
    dome.setColorAt(1, QColor(0, 0, 0, 70));
    p.setPen(Qt::NoPen);
    p.setBrush(dome);
    p.drawEllipse(c, cap, cap);

    // Pointer: a lit dot.
    const qreal a = qDegreesToRadians(pointerDegrees);
    // The sine is negated because screen y grows downward, so angles run counter-clockwise from
    // three o'clock. With 225 degrees and a cap of 25, the dot sits 20 pixels down-left of the
    // centre.
    const QPointF dot = c + QPointF(qCos(a), -qSin(a)) * (cap - 5);
    p.setBrush(kGlow.lighter(140));
    p.drawEllipse(dot, 2.2, 2.2);
}

void drawDisplayWindow(QPainter& p, const std::optional<TPanelIndicators>& lit)
{
    const QRectF w = kDisplayWindow;
    // Bezel, then the smoked glass.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x05, 0x05, 0x06));
    // The bezel is the window grown by 3 pixels on every side.
    p.drawRoundedRect(w.adjusted(-3, -3, 3, 3), 7, 7);
    QLinearGradient glass(w.topLeft(), w.bottomLeft());
    glass.setColorAt(0, QColor(0x0c, 0x12, 0x1a));
    glass.setColorAt(1, QColor(0x02, 0x03, 0x05));
    p.setBrush(glass);
    p.drawRoundedRect(w, 5, 5);
    p.setPen(QPen(QColor(255, 255, 255, 36), 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(w.left() + 6, w.bottom() + 3.5), QPointF(w.right() - 6, w.bottom() + 3.5));

    // Status legends above the fields, as a receiver's display shows them:
    // as the picture has them, or lit by decoded data.
    p.setFont(legendFont(7));
    const QColor on(0x4f, 0xc8, 0xff), off(0x1f, 0x3a, 0x4c);
    // With no data, the legends stand as the picture has them: ST, RDS and AF lit; TA, TP and EON
    // dark.
    const TPanelIndicators shown = lit.value_or(TPanelIndicators{true, true, true, false, false, false});
    const struct {
        const char* text;
        qreal x;
        bool lit;
    } legends[] = {{"ST", 157, shown.St}, {"RDS", 172, shown.Rds}, {"AF", 192, shown.Af},
                   {"TA", 207, shown.Ta}, {"TP", 221, shown.Tp},   {"EON", 235, shown.Eon}};
    for (const auto& l : legends) {
        p.setPen(l.lit ? on : off);
        // Each legend sits on a fixed baseline at its own x, all inside the window's top band.
        p.drawText(QPointF(l.x, 67.5), QString::fromLatin1(l.text));
    }
    p.setPen(on);
    // Fixed text, right-aligned in the top-right corner of the window.
    p.drawText(QRectF(340, 60, 94, 9), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("FM1   MHz"));

    // A faint diagonal reflection across the glass.
    QPainterPath sheen;
    // A slanted band whose lower-left corner lies outside the window; the clip trims it to the
    // glass.
    sheen.moveTo(w.left() + 40, w.top());
    sheen.lineTo(w.left() + 110, w.top());
    sheen.lineTo(w.left() + 60, w.bottom());
    sheen.lineTo(w.left() - 10, w.bottom());
    sheen.closeSubpath();
    // Saved and restored so the clip does not carry over into the buttons drawn after.
    p.save();
    p.setClipRect(w);
    p.fillPath(sheen, QColor(255, 255, 255, 10));
    p.restore();
}

void drawDiscSlot(QPainter& p)
{
    const QRectF slot(160, 28, 270, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x02, 0x02, 0x03));
    p.drawRoundedRect(slot, 3, 3);
    p.setPen(QPen(QColor(255, 255, 255, 50), 1));
    p.drawLine(QPointF(slot.left() + 3, slot.bottom() + 1.5), QPointF(slot.right() - 3, slot.bottom() + 1.5));
    // Eject.
    const QRectF eject(446, 22, 30, 18);
    // The button is drawn without a legend; the eject triangle and bar are painted over it.
    drawButton(p, eject, QString());
    QPainterPath tri;
    const QPointF c = eject.center();
    tri.moveTo(c.x() - 5, c.y() + 1);
    tri.lineTo(c.x() + 5, c.y() + 1);
    tri.lineTo(c.x(), c.y() - 5);
    tri.closeSubpath();
    p.fillPath(tri, QColor(0xc8, 0xcd, 0xd4));
    p.fillRect(QRectF(c.x() - 5, c.y() + 3, 10, 1.6), QColor(0xc8, 0xcd, 0xd4));
}

void drawButtons(QPainter& p)
{
    // Preset keys under the display.
    const qreal left = kDisplayWindow.left(), width = kDisplayWindow.width(), gap = 5;
    // Six keys and five gaps of 5 fill the window's width exactly: (303 - 25) / 6 gives about 46.3
    // pixels a key. The five function keys get (303 - 20) / 5, about 56.6.
    const qreal key = (width - 5 * gap) / 6;
    for (int i = 0; i < 6; ++i)
        drawButton(p, QRectF(left + i * (key + gap), 126, key, 21), QString::number(i + 1));
    // Function keys below them.
    const char* functions[] = {"AF", "TA", "PTY", "SCAN", "DISP"};
    const qreal fkey = (width - 4 * gap) / 5;
    for (int i = 0; i < 5; ++i)
        drawButton(p, QRectF(left + i * (fkey + gap), 152, fkey, 16), QString::fromLatin1(functions[i]), i == 0);

    // Left of the display, under the knob: power and mute.
    drawButton(p, QRectF(22, 146, 40, 16), QStringLiteral("PWR"));
    drawButton(p, QRectF(72, 146, 40, 16), QStringLiteral("MUTE"));
    p.setFont(legendFont(7));
    p.setPen(QColor(0x8c, 0x93, 0x9c));
    p.drawText(QRectF(20, 40, 96, 10), Qt::AlignCenter, QStringLiteral("VOL / PUSH SEL"));

    // Right: source and band, and the seek pad.
    drawButton(p, QRectF(470, 52, 48, 18), QStringLiteral("SRC"));
    drawButton(p, QRectF(526, 52, 48, 18), QStringLiteral("BAND"));
    // The seek pad: a disc of radius 32 with a blue ring just inside its edge and an OK button at
    // its centre.
    const QPointF pad(522, 118);
    p.setPen(QPen(QColor(0, 0, 0, 220), 1));
    QRadialGradient rim(pad, 34);
    rim.setColorAt(0, QColor(0x3a, 0x3e, 0x44));
    rim.setColorAt(1, QColor(0x1c, 0x1e, 0x22));
    p.setBrush(rim);
    p.drawEllipse(pad, 32, 32);
    p.setPen(QPen(QColor(kGlow.red(), kGlow.green(), kGlow.blue(), 120), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(pad, 29.5, 29.5);
    drawButton(p, QRectF(pad.x() - 12, pad.y() - 12, 24, 24), QStringLiteral("OK"));
    // Arrows: seek back and forward, folder up and down.
    const QColor arrow(0xc8, 0xcd, 0xd4);
    // dir is a unit vector pointing where the arrow points. The base lies 6 pixels behind the tip
    // and is 9 pixels wide across side, the perpendicular.
    auto triangle = [&](QPointF tip, QPointF dir) {
        const QPointF side(-dir.y(), dir.x());
        QPainterPath t;
        t.moveTo(tip);
        t.lineTo(tip - dir * 6 + side * 4.5);
        t.lineTo(tip - dir * 6 - side * 4.5);
        t.closeSubpath();
        p.fillPath(t, arrow);
    };
    // Two triangles 6 pixels apart on each side make the double seek arrows; up and down get one
    // each.
    triangle(pad + QPointF(-26, 0), QPointF(-1, 0));
    triangle(pad + QPointF(-20, 0), QPointF(-1, 0));
    triangle(pad + QPointF(26, 0), QPointF(1, 0));
    triangle(pad + QPointF(20, 0), QPointF(1, 0));
    triangle(pad + QPointF(0, -24), QPointF(0, -1));
    triangle(pad + QPointF(0, 24), QPointF(0, 1));
}
} // namespace

TFrontPanel::TFrontPanel(QWidget* parent) : QWidget(parent)
{
    setFixedSize(PictureWidth, PictureHeight);
    // paintEvent covers every pixel with an opaque image, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage TFrontPanel::Render(qreal devicePixelRatio, const std::optional<TPanelIndicators>& lit)
{
    // Rounded up so a fractional ratio still covers the picture: at 1.25 the image is 750 x 233,
    // since 186 x 1.25 is 232.5.
    QImage img(qCeil(PictureWidth * devicePixelRatio), qCeil(PictureHeight * devicePixelRatio),
               QImage::Format_ARGB32_Premultiplied);
    // The painter then works in the 600 x 186 logical coordinates the helpers use, whatever the
    // ratio.
    img.setDevicePixelRatio(devicePixelRatio);
    // The ARGB image starts uninitialised; filling it black makes it fully opaque before any layer
    // is drawn.
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawChassis(p);
    drawDiscSlot(p);
    drawDisplayWindow(p, lit);
    drawButtons(p);
    // The knob comes last so its halo lies over the chassis and the buttons around it.
    drawKnob(p, kKnobCentre, 30, 225);
    return img;
}

void TFrontPanel::SetIndicators(const std::optional<TPanelIndicators>& lit)
{
    // The optionals compare equal when both are empty or both hold equal indicators; then the
    // cached picture still holds.
    if (lit == lit_)
        return;
    lit_ = lit;
    // Clearing the cache makes the next paint render again with the new indicators.
    cache_ = QImage();
    update();
}

void TFrontPanel::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // The ratio changes when the window moves to a screen with another scale; the image is then
    // rendered again at the new one.
    if (cache_.isNull() || !qFuzzyCompare(cache_.devicePixelRatio(), dpr))
        cache_ = Render(dpr, lit_);
    QPainter p(this);
    p.drawImage(QPointF(0, 0), cache_);
}
