#include "platform/SkinData.h"

#include <QApplication>
#include <QMainWindow>
#include <QPalette>

// Placeholder: the skin engine replaces this file.
TSkinData::TSkinData(QMainWindow* form) : QObject(form), form_(form) {}
TSkinData::~TSkinData() = default;
void TSkinData::SetActive(bool on) { active_ = on; }
QColor TSkinData::ButtonFaceColor() const { return QApplication::palette().color(QPalette::Button); }
void TSkinData::UpdateSkinMenu() { ++menuRefreshes_; }
