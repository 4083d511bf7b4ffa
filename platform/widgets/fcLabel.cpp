#include "platform/widgets/fcLabel.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

TfcLabel::TfcLabel(QWidget* parent) : QWidget(parent)
{
    fontColor_ = palette().color(QPalette::Button);
    setAttribute(Qt::WA_TranslucentBackground);
    QFont f = font();
    f.setFamily(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    f.setItalic(true);
    setFont(f);
    SetFontSize(30);
}

void TfcLabel::SetCaption(const QString& caption)
{
    caption_ = caption;
    setAccessibleName(caption);
    Changed();
}

void TfcLabel::SetFontSize(int points)
{
    fontSize_ = points;
    QFont f = font();
    f.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0))));
    setFont(f);
    Changed();
}

void TfcLabel::SetFontColor(const QColor& c) { fontColor_ = c, Changed(); }
void TfcLabel::SetHighlightColor(const QColor& c) { highlight_ = c, Changed(); }
void TfcLabel::SetShadowColor(const QColor& c) { shadow_ = c, Changed(); }
void TfcLabel::SetExtrusionDepth(int depth) { depth_ = std::max(0, depth), Changed(); }
void TfcLabel::SetRotation(int degrees) { rotation_ = degrees, Changed(); }
void TfcLabel::SetShadowOffset(const QPoint& offset) { shadowOffset_ = offset, Changed(); }

void TfcLabel::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::FontChange)
        Changed();
    QWidget::changeEvent(e);
}

// Every property change re-renders and re-sizes the label to its text.
void TfcLabel::Changed()
{
    cache_ = QImage();
    extent_ = QSize();
    resize(sizeHint());
    update();
}

namespace {
QPainterPath turnedText(const QFont& font, const QString& text, int rotation)
{
    QPainterPath path;
    path.addText(0, 0, font, text);
    QTransform turn;
    turn.rotate(-rotation);
    return turn.map(path);
}
} // namespace

QSize TfcLabel::sizeHint() const
{
    if (!extent_.isValid()) {
        const QRectF box =
            turnedText(font(), caption_.isEmpty() ? QStringLiteral(" ") : caption_, rotation_).boundingRect();
        const int extraX = depth_ + std::max(0, shadowOffset_.x()) + 2;
        const int extraY = depth_ + std::max(0, shadowOffset_.y()) + 2;
        extent_ = QSize(int(std::ceil(box.width())) + extraX, int(std::ceil(box.height())) + extraY);
    }
    return extent_;
}

void TfcLabel::Render() const
{
    const qreal dpr = devicePixelRatioF();
    cache_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    cache_.setDevicePixelRatio(dpr);
    cache_.fill(Qt::transparent);
    if (caption_.isEmpty())
        return;

    QPainterPath text = turnedText(font(), caption_, rotation_);
    const QRectF box = text.boundingRect();
    // Centre the face in the label, leaving room for highlight, extrusion and shadow.
    const QSize need = sizeHint();
    const QPointF origin(1 - box.left() + (width() - need.width()) / 2.0,
                         1 - box.top() + (height() - need.height()) / 2.0);
    text.translate(origin);

    QPainter p(&cache_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor shadow = shadow_;
    shadow.setAlpha(160);
    p.setBrush(shadow);
    p.drawPath(text.translated(depth_ + shadowOffset_.x(), depth_ + shadowOffset_.y()));
    p.setBrush(fontColor_.darker(170));
    for (int i = depth_; i >= 1; --i)
        p.drawPath(text.translated(i, i));
    p.setBrush(highlight_); // raised: lit from the upper left
    p.drawPath(text.translated(-1, -1));
    p.setBrush(fontColor_);
    p.drawPath(text);
}

void TfcLabel::paintEvent(QPaintEvent*)
{
    if (cache_.isNull() || cache_.size() != size() * devicePixelRatioF())
        Render();
    QPainter(this).drawImage(0, 0, cache_);
}
