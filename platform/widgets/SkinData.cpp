#include "platform/widgets/SkinData.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QStyle>

namespace {
// The built-in skin's colour table.
struct SkinColors {
    QColor metal{0x2a, 0x2d, 0x32};      // body: dark graphite
    QColor buttonFace{0xb4, 0xba, 0xc2}; // buttons and the terminal: brushed aluminium
    QColor text{0xd8, 0xdd, 0xe3};
    QColor dimText{0x6a, 0x70, 0x79};
    QColor glow{0x2f, 0x8c, 0xff}; // the blue illumination
};
const SkinColors kSkin;

// Horizontal brushed-metal streaks on the body colour, tileable across,
// drawn at the screen's pixel density.
QPixmap brushedMetal(qreal dpr)
{
    const int w = 512, h = 128;
    QImage img(qRound(w * dpr), qRound(h * dpr), QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(kSkin.metal);
    QRandomGenerator rng(0x5eed);
    QPainter p(&img);
    for (int i = 0; i < 900; ++i) {
        const int y = int(rng.bounded(h));
        const int x = int(rng.bounded(w));
        const int len = 40 + int(rng.bounded(260));
        const bool light = rng.bounded(2) == 0;
        p.setPen(QColor(light ? 255 : 0, light ? 255 : 0, light ? 255 : 0, 6 + int(rng.bounded(12))));
        p.drawLine(x, y, x + len, y);
        if (x + len >= w) // wrap so that the tile joins up
            p.drawLine(x - w, y, x + len - w, y);
    }
    return QPixmap::fromImage(img);
}

QPalette skinPalette(const QPalette& base, qreal dpr)
{
    QPalette pal = base;
    const QBrush body(kSkin.metal, brushedMetal(dpr));
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setBrush(group, QPalette::Window, body);
        pal.setColor(group, QPalette::WindowText, kSkin.text);
        pal.setColor(group, QPalette::Button, kSkin.buttonFace);
        pal.setColor(group, QPalette::ButtonText, QColor(0x14, 0x16, 0x1a));
        pal.setColor(group, QPalette::Base, QColor(0x16, 0x18, 0x1b));
        pal.setColor(group, QPalette::Text, kSkin.text);
        pal.setColor(group, QPalette::Highlight, kSkin.glow);
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
        pal.setColor(group, QPalette::ToolTipBase, QColor(0x1d, 0x20, 0x24));
        pal.setColor(group, QPalette::ToolTipText, QColor(0xcf, 0xe6, 0xff));
        pal.setColor(group, QPalette::Light, QColor(0x55, 0x5a, 0x62));
        pal.setColor(group, QPalette::Dark, QColor(0x0c, 0x0d, 0x0f));
    }
    pal.setColor(QPalette::Disabled, QPalette::WindowText, kSkin.dimText);
    pal.setColor(QPalette::Disabled, QPalette::Text, kSkin.dimText);
    return pal;
}

// The panels: a chamfered edge above the lamp row with a thin blue light
// line, dark recesses beside the terminal, and a dark scroll bar with an
// aluminium handle and blue lamps for arrows.
const char* const kFormSheet = R"(
#PanelBottom {
  border-top: 1px solid #0b0c0e;
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(47,140,255,90), stop:0.05 rgba(47,140,255,0),
                              stop:0.06 rgba(255,255,255,14), stop:1 rgba(0,0,0,70));
}
#PanelLeft { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(255,255,255,10), stop:1 rgba(0,0,0,90)); }
#PanelRight { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(0,0,0,90), stop:1 rgba(255,255,255,10)); }
QToolTip { background: #1d2024; color: #cfe6ff; border: 1px solid #2f8cff; padding: 2px; }
QScrollBar:vertical { background: #1b1d21; width: 14px; margin: 14px 0 14px 0; border-left: 1px solid #0b0c0e; }
QScrollBar::handle:vertical {
  background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #d0d5db, stop:1 #8d939b);
  min-height: 24px; margin: 1px; border-radius: 3px;
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
  background: #2a2d32; height: 14px; subcontrol-origin: margin; border: 1px solid #0b0c0e;
}
QScrollBar::add-line:vertical { subcontrol-position: bottom; }
QScrollBar::sub-line:vertical { subcontrol-position: top; }
QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical { width: 5px; height: 5px; background: #2f8cff; border-radius: 2px; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
)";

// The menu bar as the top rail of the set and its drop-downs as dark
// plates; the selected item and the check marks light up blue.
const char* const kMenuSheet = R"(
QMenuBar {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #50555c, stop:0.06 #3d4147, stop:0.5 #2d3035,
                              stop:0.94 #1f2125, stop:1 #0d0e10);
  color: #d8dde3;
  border-bottom: 1px solid #2f8cff;
  padding: 1px 2px;
}
QMenuBar::item { background: transparent; padding: 3px 10px; border-radius: 3px; }
QMenuBar::item:selected {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4ea3ff, stop:0.5 #2a7ad6, stop:1 #15508f);
  color: #ffffff;
}
QMenuBar::item:pressed { background: #12457c; color: #ffffff; }
QMenu {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #33373c, stop:1 #1f2226);
  color: #d8dde3;
  border: 1px solid #5a6069;
  padding: 3px;
}
QMenu::item { padding: 4px 26px 4px 26px; border-radius: 2px; }
QMenu::item:selected {
  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3b92f0, stop:1 #14508c);
  color: #ffffff;
}
QMenu::item:disabled { color: #6a7079; }
QMenu::separator { height: 1px; background: #484d55; margin: 4px 8px; }
QMenu::indicator { width: 10px; height: 10px; left: 8px; }
QMenu::indicator:non-exclusive:unchecked { border: 1px solid #5a6069; background: #15171a; border-radius: 2px; }
QMenu::indicator:non-exclusive:checked { border: 1px solid #9fd0ff; background: #2f8cff; border-radius: 2px; }
QMenu::indicator:exclusive:unchecked { border: 1px solid #5a6069; background: #15171a; border-radius: 5px; }
QMenu::indicator:exclusive:checked { border: 1px solid #9fd0ff; background: #2f8cff; border-radius: 5px; }
)";
} // namespace

TSkinData::TSkinData(QMainWindow* form) : QObject(form), form_(form) { }

TSkinData::~TSkinData() = default;

void TSkinData::SetActive(bool on)
{
    if (on == active_)
        return;
    active_ = on;
    if (on)
        Apply();
    else
        Restore();
}

QColor TSkinData::ButtonFaceColor() const
{
    return kSkin.buttonFace.isValid() ? kSkin.buttonFace : QApplication::palette().color(QPalette::Button);
}

void TSkinData::UpdateSkinMenu()
{
    ++menuRefreshes_;
    if (!active_)
        return;
    // Setting the sheet afresh re-polishes the bar and every menu under it,
    // so new captions, enabled states and check marks are drawn skinned.
    QMenuBar* bar = form_->menuBar();
    bar->setStyleSheet(QString());
    bar->setStyleSheet(QString::fromLatin1(kMenuSheet));
    bar->updateGeometry();
    bar->update();
}

void TSkinData::Apply()
{
    plainPalette_ = form_->palette();
    plainPaletteSet_ = form_->testAttribute(Qt::WA_SetPalette);
    plainFormSheet_ = form_->styleSheet();
    plainMenuSheet_ = form_->menuBar()->styleSheet();
    form_->setPalette(skinPalette(plainPalette_, form_->devicePixelRatioF()));
    form_->setStyleSheet(QString::fromLatin1(kFormSheet));
    form_->menuBar()->setStyleSheet(QString::fromLatin1(kMenuSheet));
}

void TSkinData::Restore()
{
    form_->menuBar()->setStyleSheet(plainMenuSheet_);
    form_->setStyleSheet(plainFormSheet_);
    form_->setPalette(plainPaletteSet_ ? plainPalette_ : QPalette());
}
