#pragma once
// Image1: the radio front-panel picture (600 x 186), drawn in code so that it
// stays crisp at any device-pixel ratio.

#include <QWidget>

class TFrontPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFrontPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};
