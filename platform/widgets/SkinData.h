#pragma once
// Skin engine stand-in: switches a main window at run time between the plain
// look and its one built-in skin, "Car Audio": dark brushed metal with blue
// illuminated accents. The skin is a palette (with a brushed-metal texture)
// and style sheets for the form and its menu bar; switching it off puts back
// what the window had before.

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>

class QMainWindow;

class TSkinData : public QObject {
    Q_OBJECT
public:
    explicit TSkinData(QMainWindow* form);
    ~TSkinData() override;

    bool Active() const { return active_; }
    void SetActive(bool on);
    // Button-face colour of the built-in skin (system button face if it gives none).
    QColor ButtonFaceColor() const;
    // Rebuilds the skinned menu bar from the current menu items (captions,
    // enabled states, check marks, submenus). Does nothing while inactive.
    void UpdateSkinMenu();
    // How many refreshes were requested (tests count them per operation).
    int MenuRefreshCount() const { return menuRefreshes_; }

private:
    void Apply();
    void Restore();

    QMainWindow* form_;
    bool active_ = false;
    int menuRefreshes_ = 0;
    // The plain look, kept while the skin is on.
    QPalette plainPalette_;
    bool plainPaletteSet_ = false; // false: the form followed the application's palette
    QString plainFormSheet_;
    QString plainMenuSheet_;
};
