#pragma once
// TfcLabel: a title label with 3-D text: raised (a highlight edge up and
// left), extruded, rotated and shadowed. It sizes itself to the drawn text,
// so its height can be read back for placing what goes below it.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>

class TfcLabel : public QWidget {
    Q_OBJECT
public:
    explicit TfcLabel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // Font size in points of a 96-dpi screen (30 points are 40 pixels).
    int FontSize() const { return fontSize_; }
    void SetFontSize(int points);
    QColor FontColor() const { return fontColor_; }
    void SetFontColor(const QColor& c);
    QColor HighlightColor() const { return highlight_; }
    void SetHighlightColor(const QColor& c);
    QColor ShadowColor() const { return shadow_; }
    void SetShadowColor(const QColor& c);
    int ExtrusionDepth() const { return depth_; }
    void SetExtrusionDepth(int depth);
    int Rotation() const { return rotation_; } // degrees, counter-clockwise
    void SetRotation(int degrees);
    QPoint ShadowOffset() const { return shadowOffset_; }
    void SetShadowOffset(const QPoint& offset);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Changed();
    void Render() const;

    QString caption_;
    int fontSize_ = 30;
    QColor fontColor_;
    QColor highlight_ = Qt::white;
    QColor shadow_ = QColor(128, 128, 128);
    int depth_ = 3;
    int rotation_ = 5;
    QPoint shadowOffset_{2, 2};
    mutable QImage cache_; // rendered at the device-pixel ratio
    mutable QSize extent_;
};
