#pragma once
// Image1: the radio front-panel picture (600 x 186), drawn in code and cached
// as an image at the screen's device-pixel ratio, so it stays crisp.

#include <QImage>
#include <QWidget>

class TFrontPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int PictureWidth = 600;
    static constexpr int PictureHeight = 186;

    explicit TFrontPanel(QWidget* parent = nullptr);

    // The picture at a device-pixel ratio: a car-radio face with the volume
    // knob under the RadioText hot spot, the display window behind the LED
    // fields, a disc slot and the buttons.
    static QImage Render(qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage cache_;
};
