#pragma once
// Image1: the radio front-panel picture (600 x 186), drawn in code and cached
// as an image at the screen's device-pixel ratio, so it stays crisp.

#include "app/PanelIndicators.h"

#include <QImage>
#include <QWidget>

#include <optional>

class TFrontPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int PictureWidth = 600;
    static constexpr int PictureHeight = 186;

    explicit TFrontPanel(QWidget* parent = nullptr);

    // The picture at a device-pixel ratio: a car-radio face with the volume
    // knob under the RadioText hot spot, the display window behind the LED
    // fields, a disc slot and the buttons. The indicators over the display
    // stand as the picture has them, or lit as given.
    static QImage Render(qreal devicePixelRatio, const std::optional<TPanelIndicators>& lit = std::nullopt);

    // Lights the indicators by the data (RDS groups coming in), or (none)
    // puts them back as the picture has them. Repaints only on a change.
    void SetIndicators(const std::optional<TPanelIndicators>& lit);
    const std::optional<TPanelIndicators>& Indicators() const { return lit_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage cache_;
    std::optional<TPanelIndicators> lit_;
};
