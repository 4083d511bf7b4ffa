#include "app/rdsMain.h"

#include "app/FrontPanel.h"
#include "display/DataPacket.h"
#include "display/MMLedLabel.h"
#include "platform/AdTerminal.h"
#include "platform/ApdComPort.h"
#include "platform/ApdDataPacket.h"
#include "platform/ApdStatusLight.h"
#include "platform/AppPaths.h"
#include "platform/ClickLabel.h"
#include "platform/Errors.h"
#include "platform/HelpRouter.h"
#include "platform/SkinData.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

TfrmMain* frmMain = nullptr;

namespace {
constexpr int kClientWidth = 602;
constexpr int kRadioHeight = 186;
constexpr int kBottomHeight = 41;
constexpr int kMarginWidth = 15;
// Frame rows a Windows frame adds above and below the client area.
constexpr int kFrameExtra = 46;

// Qt flips a check item before its handler runs; the handlers flip it
// themselves, so the automatic flip is taken back first.
void undoAutoToggle(QAction* item) { item->setChecked(!item->isChecked()); }

QWidget* makePanel(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
}

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    frmMain = this;
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral(" Dialmira"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    CreateControls();
    CreateMenus();
    Guarded([this] { FormCreate(); });
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::CreateControls()
{
    auto* central = new QWidget(this);
    central->setFixedWidth(kClientWidth);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    PanelRadio = makePanel(central, "PanelRadio");
    PanelRadio->setFixedSize(kClientWidth, kRadioHeight);
    Image1 = new TFrontPanel(PanelRadio);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(0, 0);

    auto makeLed = [this](const char* name, int cells, TLEDFontSize font, int left, int top) {
        auto* led = new TMMLEDLABEL(PanelRadio);
        led->setObjectName(QString::fromLatin1(name));
        led->SetNumChars(cells);
        led->SetFontSize(font);
        led->move(left, top);
        return led;
    };
    mmLabelPS = makeLed("mmLabelPS", 8, fs11x13_bold, 155, 70);
    mmLabelPS->SetScrollSpeed(500);
    mmLabelPS->setToolTip(QStringLiteral("PS Text"));
    mmLabelRT = makeLed("mmLabelRT", 25, fs11x13_bold, 155, 90);
    mmLabelRT->SetScrollSpeed(1000);
    mmLabelRT->setToolTip(QStringLiteral("Radio Text"));
    mmLabelFreq = makeLed("mmLabelFreq", 5, fs11x13, 375, 70);
    mmLabelFreq->SetAlignment(taRightJustify);
    mmLabelFreq->SetCaption("104.7");
    mmLabelFreq->setToolTip(QStringLiteral("Station Frequency (MHz)"));

    LabelHideTerm = new TClickLabel(PanelRadio);
    LabelHideTerm->setObjectName(QStringLiteral("LabelHideTerm"));
    LabelHideTerm->setGeometry(485, 169, 90, 13);
    LabelHideTerm->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelHideTerm->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    LabelHideTerm->setCursor(Qt::PointingHandCursor);
    LabelHideTerm->setText(QStringLiteral("[ Hide Terminal ]"));
    connect(LabelHideTerm, &TClickLabel::Clicked, this, [this] { Guarded([this] { LabelHideTermClick(); }); });

    LabelRT = new TClickLabel(PanelRadio);
    LabelRT->setObjectName(QStringLiteral("LabelRT"));
    LabelRT->setGeometry(54, 82, 28, 24);
    LabelRT->setAttribute(Qt::WA_TranslucentBackground);
    LabelRT->setCursor(Qt::PointingHandCursor);
    LabelRT->setToolTip(QStringLiteral("Toggle RadioText"));
    LabelRT->setAccessibleName(QStringLiteral("Toggle RadioText"));
    connect(LabelRT, &TClickLabel::Clicked, this, [this] { Guarded([this] { LabelRTClick(); }); });
    column->addWidget(PanelRadio);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    PanelLeft = makePanel(central, "PanelLeft");
    PanelLeft->setFixedWidth(kMarginWidth);
    PanelRight = makePanel(central, "PanelRight");
    PanelRight->setFixedWidth(kMarginWidth);
    PanelTerminal = makePanel(central, "PanelTerminal");
    auto* termLayout = new QVBoxLayout(PanelTerminal);
    termLayout->setContentsMargins(0, 0, 0, 0);
    AdTerminalMain = new TAdTerminal(PanelTerminal);
    AdTerminalMain->setObjectName(QStringLiteral("AdTerminalMain"));
    termLayout->addWidget(AdTerminalMain);
    middle->addWidget(PanelLeft);
    middle->addWidget(PanelTerminal, 1);
    middle->addWidget(PanelRight);
    column->addLayout(middle, 1);

    PanelBottom = makePanel(central, "PanelBottom");
    PanelBottom->setFixedSize(kClientWidth, kBottomHeight);
    const int lampLefts[8] = {15, 31, 47, 63, 80, 96, 112, 128};
    const char* hints[8] = {"Break", "CTS", "DCD", "DSR", "Error", "Ring", "RX (Receive)", "TX (transmit)"};
    TApdStatusLight** lamps[8] = {&ApdStatusLight1, &ApdStatusLight2, &ApdStatusLight3, &ApdStatusLight4,
                                  &ApdStatusLight5, &ApdStatusLight6, &ApdStatusLight7, &ApdStatusLight8};
    for (int i = 0; i < 8; ++i) {
        auto* lamp = new TApdStatusLight(PanelBottom);
        lamp->setObjectName(QStringLiteral("ApdStatusLight%1").arg(i + 1));
        lamp->move(lampLefts[i], 16);
        lamp->setToolTip(QString::fromLatin1(hints[i]));
        *lamps[i] = lamp;
    }
    column->addWidget(PanelBottom);
    setCentralWidget(central);

    ApdComPortMain = new TApdComPort(this);
    ApdComPortMain->setObjectName(QStringLiteral("ApdComPortMain"));
    ApdDataPacketMain = new TApdDataPacket(this);
    ApdDataPacketMain->setObjectName(QStringLiteral("ApdDataPacketMain"));
    ApdDataPacketMain->SetComPort(ApdComPortMain);
    connect(ApdDataPacketMain, &TApdDataPacket::StringPacket, this,
            [this](TApdDataPacket* s, const QByteArray& d) { Guarded([&] { ApdDataPacketMainStringPacket(s, d); }); });
    connect(ApdDataPacketMain, &TApdDataPacket::Timeout, this,
            [this](TApdDataPacket* s) { Guarded([&] { ApdDataPacketMainTimeout(s); }); });
    ApdSLControllerMain = new TApdSLController(this);
    ApdSLControllerMain->setObjectName(QStringLiteral("ApdSLControllerMain"));
    ApdSLControllerMain->Lights = {ApdStatusLight1, ApdStatusLight2, ApdStatusLight3, ApdStatusLight4,
                                   ApdStatusLight5, ApdStatusLight6, ApdStatusLight7, ApdStatusLight8};
    AdTerminalMain->SetComPort(ApdComPortMain);
    SkinDataMain = new TSkinData(this);
    HelpRouterMain = new THelpRouter(this);

    resize(kClientWidth, MaxHeight - kFrameExtra + menuBar()->sizeHint().height());
}

void TfrmMain::CreateMenus()
{
    auto guard = [this](auto fn) { return [this, fn] { Guarded([this, fn] { (this->*fn)(); }); }; };
    QMenuBar* bar = menuBar();

    mnuFile = bar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    connect(mnuFile, &QMenu::aboutToShow, this, guard(&TfrmMain::mnuFileClick));
    mnuOpenCOMPort = mnuFile->addAction(QStringLiteral("&Open COM Port"), this, guard(&TfrmMain::mnuOpenCOMPortClick));
    mnuCloseCOMPort = mnuFile->addAction(QStringLiteral("C&lose COM Port"), this, guard(&TfrmMain::mnuCloseCOMPortClick));
    mnuCloseCOMPort->setEnabled(false);
    N1 = mnuFile->addSeparator();
    mnuExit = mnuFile->addAction(QStringLiteral("E&xit"), this, guard(&TfrmMain::mnuExitClick));

    mnuEdit = bar->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    connect(mnuEdit, &QMenu::aboutToShow, this, guard(&TfrmMain::mnuEditClick));
    mnuAutoOpenCOMPort = mnuEdit->addAction(QStringLiteral("Auto-Open COM Port"));
    mnuAutoOpenCOMPort->setCheckable(true);
    connect(mnuAutoOpenCOMPort, &QAction::triggered, this, [this] {
        undoAutoToggle(mnuAutoOpenCOMPort);
        Guarded([this] { mnuAutoOpenCOMPortClick(mnuAutoOpenCOMPort); });
    });
    mnuScrollingPS = mnuEdit->addAction(QStringLiteral("Scrolling PS"));
    mnuScrollingPS->setCheckable(true);
    connect(mnuScrollingPS, &QAction::triggered, this, [this] {
        undoAutoToggle(mnuScrollingPS);
        Guarded([this] { mnuScrollingPSClick(mnuScrollingPS); });
    });
    N3 = mnuEdit->addSeparator();
    mnuCOMPortSettings = mnuEdit->addAction(QStringLiteral("COM Port Settings"), this, guard(&TfrmMain::mnuCOMPortSettingsClick));
    mnuChangeFreq = mnuEdit->addAction(QStringLiteral("Change Frequency Setting"), this, guard(&TfrmMain::mnuChangeFreqClick));
    mnuScrollSpeed = mnuEdit->addMenu(QStringLiteral("Radio Text Scroll Speed"));
    mnuScrollSpeed->setObjectName(QStringLiteral("mnuScrollSpeed"));
    ScrollSpeedGroup = new QActionGroup(this);
    ScrollSpeedGroup->setExclusive(true);
    struct Speed { QAction** item; const char* caption; int tag; };
    const Speed speeds[] = {{&mnu00cps, "0.5 cps", 2000}, {&mnu01cps, "1 cps", 1000}, {&mnu02cps, "2 cps", 500},
                            {&mnu03cps, "3 cps", 333}, {&mnu04cps, "4 cps", 250}};
    for (const Speed& s : speeds) {
        QAction* a = mnuScrollSpeed->addAction(QString::fromLatin1(s.caption));
        a->setCheckable(true);
        a->setData(s.tag);
        ScrollSpeedGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { Guarded([this, a] { mnu00cpsClick(a); }); });
        *s.item = a;
    }
    mnu02cps->setChecked(true);

    mnuView = bar->addMenu(QStringLiteral("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    connect(mnuView, &QMenu::aboutToShow, this, guard(&TfrmMain::mnuViewClick));
    mnuShowRadioText = mnuView->addAction(QStringLiteral("Show Radio Text"), this, guard(&TfrmMain::mnuShowRadioTextClick));
    mnuShowRadioText->setCheckable(true);
    mnuShowRadioText->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    mnuShowTerminal = mnuView->addAction(QStringLiteral("&Show Terminal"), this, guard(&TfrmMain::mnuShowTerminalClick));
    mnuShowTerminal->setCheckable(true);
    mnuShowTerminal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    N4 = mnuView->addSeparator();
    mnuSkinned = mnuView->addAction(QStringLiteral("Skinned Appearance"));
    mnuSkinned->setCheckable(true);
    connect(mnuSkinned, &QAction::triggered, this, [this] {
        undoAutoToggle(mnuSkinned);
        Guarded([this] { mnuSkinnedClick(); });
    });

    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
    mnuHelpContents = Help1->addAction(QStringLiteral("Contents"), this, guard(&TfrmMain::mnuHelpContentsClick));
    N2 = Help1->addSeparator();
    About1 = Help1->addAction(QStringLiteral("&About"), this, guard(&TfrmMain::About1Click));
}

int TfrmMain::Height() const { return height() - menuBar()->height() + kFrameExtra; }

void TfrmMain::SetHeight(int outerHeight) { resize(width(), outerHeight - kFrameExtra + menuBar()->sizeHint().height()); }

QRect TfrmMain::FrameRect() const { return frameGeometry(); }

void TfrmMain::MoveFrameTo(int left, int top) { move(left, top); }

bool TfrmMain::event(QEvent* e)
{
    if (e->type() == WM_DATAPKT) {
        Guarded([&] { WMDataPacket(static_cast<TDataPacketEvent*>(e)); });
        return true;
    }
    return QMainWindow::event(e);
}

void TfrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    static bool shownOnce = false;
    if (!e->spontaneous() && !shownOnce) {
        shownOnce = true;
        Guarded([this] { FormShow(); });
    }
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    bool done = false;
    Guarded([&] { done = FormClose(); });
    if (done)
        e->accept();
    else
        e->ignore();
}

void TfrmMain::FormCreate()
{
    HelpRouterMain->SetHelpFile(ExeFolder() + QStringLiteral("Sonavix.chm"));
    LoadPortSettings(ApdComPortMain);
    LoadAppSettings();
    for (QAction* a : ScrollSpeedGroup->actions())
        if (a->data().toInt() == mmLabelRT->ScrollSpeed())
            a->setChecked(true);
}

void TfrmMain::FormShow()
{
    mmLabelRT->SetAutoScroll(true);
    if (mnuAutoOpenCOMPort->isChecked())
        OpenPort();
    AdTerminalMain->setVisible(mnuShowTerminal->isChecked());
    if (SkinDataMain->Active() && Height() < MinHeight + 10)
        SetHeight(MinHeight);
}

bool TfrmMain::FormClose()
{
    ClosePort();
    SaveAppSettings();
    SavePortSettings(ApdComPortMain);
    return true;
}

void TfrmMain::ToggleTerminal() {}
void TfrmMain::SetSkinned(bool) {}
void TfrmMain::mnuExitClick() { close(); }
void TfrmMain::LabelHideTermClick() { ToggleTerminal(); }
void TfrmMain::mnuShowTerminalClick() { ToggleTerminal(); }
void TfrmMain::mnuAutoOpenCOMPortClick(QAction*) {}
void TfrmMain::mnuSkinnedClick() {}
void TfrmMain::mnuViewClick() {}
void TfrmMain::mnuChangeFreqClick() {}
void TfrmMain::mnuHelpContentsClick() {}
void TfrmMain::About1Click() { ShowAbout(); }
