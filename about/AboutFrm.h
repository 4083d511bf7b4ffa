#pragma once
// TfrmAbout: product name, version and notice above a read-only tree of
// system facts and the application's current settings. The tree's context
// menu expands or collapses it and saves or prints its content.

#include <QDialog>
#include <QStringList>
#include <functional>

class QAction;
class QFileDialog;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class TfcLabel;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 342;
    static constexpr int ClientHeight = 361;

    explicit TfrmAbout(QWidget* parent = nullptr);
    ~TfrmAbout() override;

    void SetProductInfo(const QString& Product, const QString& Version, const QString& Notice, bool ShowLogo);
    void AddInfoSection(const QString& Title, const QStringList& Lines);
    void FillSystemInfo();
    // The report (InfoReport.cpp).
    void SaveInfoToFile(const QString& FileName);
    void PrintInfo();

    // Event handlers.
    void FormCreate();
    void PopupMnuTreeViewPopup();
    void puExpandAllNodesClick();
    void puCollapseAllNodesClick();
    void puSaveInfotoFileClick();
    void puMnuPrintInfoClick();

    // The title and the tree take the skin's button-face colour.
    void SetSkinColor(const QColor& buttonFace);

    // Runs the save dialog; tests replace it to answer without a screen.
    static std::function<int(QFileDialog*)> RunSaveDialog;

    QWidget* PanelBottom = nullptr;
    QPushButton* BtnOK = nullptr;
    QWidget* PanelTop = nullptr;
    TfcLabel* fcLabelSignature = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LabelVersion = nullptr;
    QLabel* LabelCopyright = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QTreeWidget* TVSysInfo = nullptr;
    QWidget* PanelLogo = nullptr;
    QLabel* ImageLogoLeft = nullptr;
    QLabel* ImageLogoRight = nullptr;
    QMenu* PopupMnuTreeView = nullptr;
    QAction* puExpandAllNodes = nullptr;
    QAction* puCollapseAllNodes = nullptr;
    QAction* Sep1 = nullptr;
    QAction* puSaveInfotoFile = nullptr;
    QAction* puMnuPrintInfo = nullptr;
    QFileDialog* AboutSaveDlg = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void CreateControls();
    void CreateMenu();
    void CreateSaveDialog();
    void DockControls();
};

// The open About dialog (null when none is open).
extern TfrmAbout* frmAbout;

// Called with the About dialog just before its modal run; return false to
// skip the run (tests inspect the dialog here instead of showing it).
extern std::function<bool(TfrmAbout*)> AboutBeforeRunHook;

// The "Application Info" lines for the main window's current settings.
QStringList ApplicationInfoLines(int comNumber, int baud, bool autoOpen, int scrollPeriod, bool scrollingPS,
                                 bool skinned);
// Characters per second for a scroll period in ms ("#.##"; "0" for a period of 0).
QString ScrollSpeedText(int period);
