#pragma once
// Skin engine stand-in: switches a window between the plain look and the
// built-in car-audio skin at run time.

#include <QColor>
#include <QObject>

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
    // Rebuilds the skinned menu bar from the current menu items.
    void UpdateSkinMenu();
    int MenuRefreshCount() const { return menuRefreshes_; }

private:
    QMainWindow* form_;
    bool active_ = false;
    int menuRefreshes_ = 0;
};
