#include "app/rdsMain.h"

#include "air/AirModel.h"
#include "app/FrontPanel.h"
#include "app/MainLayout.h"
#include "app/RdsReceiver.h"
#include "app/ReceiverStrip.h"
#include "capture/CaptureWriter.h"
#include "common/tbDlg.h"
#include "display/MMLedLabel.h"
#include "handover/DataPacket.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Cp1252.h"
#include "platform/base/Errors.h"
#include "platform/help/HelpRouter.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/ApdDataPacket.h"
#include "platform/serial/ui/ApdStatusLight.h"
#include "platform/serial/ui/ComSelectForm.h"
#include "platform/widgets/AdTerminal.h"
#include "platform/widgets/ClickLabel.h"
#include "platform/widgets/FramePacer.h"
#include "platform/widgets/SkinData.h"
#include "platform/window/ErrorBox.h"
#include "platform/window/MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <initializer_list>
#include <vector>

namespace {
using namespace MainLayout;

// Status light colours, written as the platform's 0x00BBGGRR values.
QColor colorRef(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
const QColor clBlue = colorRef(0xFF0000);
const QColor clSilver = colorRef(0xC0C0C0);
const QColor clRed = colorRef(0x0000FF);
const QColor clGreen = colorRef(0x008000);
const QColor clBlack = colorRef(0x000000);

// A menu item's handler, with or without the clicked item handed to it.
using TClick = std::function<void(TfrmMain*, QAction*)>;
TClick on(void (TfrmMain::*handler)())
{
    return [handler](TfrmMain* w, QAction*) { (w->*handler)(); };
}
TClick on(void (TfrmMain::*handler)(QAction*))
{
    return [handler](TfrmMain* w, QAction* item) { (w->*handler)(item); };
}

// How a check item's mark follows a click.
enum class TMark { None, SetByHandler, FlippedByHandler };

// One entry of a drop-down menu.
struct TMenuItem {
    QAction* TfrmMain::*field;
    const char* name;
    const char* caption = nullptr; // none: a separator
    TClick click = {};
    TMark mark = TMark::None;
    QKeySequence shortcut = {};
};

// One menu of the menu bar with its entries.
struct TMenuDef {
    QMenu* TfrmMain::*field;
    const char* name;
    const char* caption;
    void (TfrmMain::*dropDown)(); // runs as the menu drops down
    std::vector<TMenuItem> items;
};

QAction* addMenuItem(TfrmMain* w, QMenu* menu, const TMenuItem& item)
{
    QAction* action = item.caption ? menu->addAction(QString::fromLatin1(item.caption)) : menu->addSeparator();
    action->setObjectName(QString::fromLatin1(item.name));
    action->setCheckable(item.mark != TMark::None);
    if (!item.shortcut.isEmpty())
        action->setShortcut(item.shortcut);
    if (item.click) {
        QObject::connect(action, &QAction::triggered, w, [w, action, mark = item.mark, click = item.click] {
            // Qt flips a check item before its handler runs; handlers that
            // flip their own mark get it back as it was first.
            if (mark == TMark::FlippedByHandler)
                action->setChecked(!action->isChecked());
            Guarded([&] { click(w, action); });
        });
    }
    return action;
}

QWidget* makePanel(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setAttribute(Qt::WA_StyledBackground); // lets the skin draw the panel's edges
    return w;
}

// The caption of mmLabelFreq is 8-bit Windows-1252 text; the dialog edits Unicode.
QString fromCaption(const QByteArray& bytes) { return Cp1252::ToUnicode(bytes); }
QByteArray toCaption(const QString& text) { return Cp1252::FromUnicode(text); }
} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent)
{
    // Errors that escape a handler are shown to the user in a box over the window.
    InstallErrorBox();
    SetMainForm(this);
    setObjectName(QStringLiteral("frmMain"));
    // Two copies on two settings files are told apart by their captions.
    setWindowTitle(RunSettingsFile().isEmpty() ? QStringLiteral(" Dialmira")
                                               : QStringLiteral(" Dialmira - %1").arg(RunSettingsFile()));
    // Single border, system menu and minimize box; no maximize box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(DialogFont());
    CreateControls();
    CreateMenus();
    // The window's size follows its contents: the fixed width and the
    // client height that SetHeight gives, plus whatever the menu bar needs.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    SetHeight(MaxHeight);
    move(218, 154);
    Guarded([this] { FormCreate(); });
}

TfrmMain::~TfrmMain()
{
    if (MainForm() == this)
        SetMainForm(nullptr);
}

void TfrmMain::CreateControls()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    central->setFixedWidth(ClientWidth);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    PanelRadio = makePanel(central, "PanelRadio");
    PanelRadio->setFixedSize(ClientWidth, RadioHeight);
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
    LabelHideTerm->setFixedSize(90, 13);
    LabelHideTerm->setFont(DialogFont());
    LabelHideTerm->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelHideTerm->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    LabelHideTerm->setCursor(Qt::PointingHandCursor);
    LabelHideTerm->setText(QStringLiteral("[ Hide Terminal ]"));
    LabelHideTerm->setAccessibleName(QStringLiteral("Show or hide the terminal"));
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
    PanelLeft->setFixedWidth(MarginWidth);
    PanelRight = makePanel(central, "PanelRight");
    PanelRight->setFixedWidth(MarginWidth);
    PanelTerminal = makePanel(central, "PanelTerminal");
    auto* termLayout = new QVBoxLayout(PanelTerminal);
    termLayout->setContentsMargins(0, 0, 0, 0);
    AdTerminalMain = new TAdTerminal(PanelTerminal);
    AdTerminalMain->setObjectName(QStringLiteral("AdTerminalMain"));
    AdTerminalMain->SetColor(clBlack);
    AdTerminalMain->SetFontColor(clSilver);
    // The terminal fills what is left below the radio and asks for no room
    // of its own: in a short window nothing is left, so it covers nothing,
    // whether or not it is visible.
    AdTerminalMain->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    termLayout->addWidget(AdTerminalMain);
    middle->addWidget(PanelLeft);
    middle->addWidget(PanelTerminal, 1);
    middle->addWidget(PanelRight);
    column->addLayout(middle, 1);

    PanelBottom = makePanel(central, "PanelBottom");
    PanelBottom->setFixedSize(ClientWidth, BottomHeight);
    const int lampLefts[8] = {15, 31, 47, 63, 80, 96, 112, 128};
    const char* hints[8] = {"Break", "CTS", "DCD", "DSR", "Error", "Ring", "RX (Receive)", "TX (transmit)"};
    TApdStatusLight** lamps[8] = {&ApdStatusLight1, &ApdStatusLight2, &ApdStatusLight3, &ApdStatusLight4,
                                  &ApdStatusLight5, &ApdStatusLight6, &ApdStatusLight7, &ApdStatusLight8};
    for (int i = 0; i < 8; ++i) {
        auto* lamp = new TApdStatusLight(PanelBottom);
        lamp->setObjectName(QStringLiteral("ApdStatusLight%1").arg(i + 1));
        lamp->move(lampLefts[i], 16);
        lamp->setToolTip(QString::fromLatin1(hints[i]));
        lamp->setAccessibleName(QString::fromLatin1(hints[i]));
        *lamps[i] = lamp;
    }
    // The status line takes the room right of the lamps, so that showing it
    // moves nothing else.
    LabelStatus = new QLabel(PanelBottom);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    LabelStatus->setFont(DialogFont());
    LabelStatus->setGeometry(StatusLeft, 15, ClientWidth - StatusLeft - MarginWidth, 16);
    LabelStatus->setAccessibleName(QStringLiteral("Status line"));
    LabelStatus->hide();
    StatusTimer = new QTimer(this);
    StatusTimer->setInterval(StatusIntervalMs);
    connect(StatusTimer, &QTimer::timeout, this, [this] { Guarded([this] { UpdateStatusLine(); }); });
    // Right of the lamps, while the receiver is shown.
    ReceiverStrip = new TReceiverStrip(PanelBottom);
    ReceiverStrip->setObjectName(QStringLiteral("ReceiverStrip"));
    ReceiverStrip->setGeometry(156, 1, ClientWidth - 156 - 8, BottomHeight - 2);
    ReceiverStrip->setFont(DialogFont());
    ReceiverStrip->setAccessibleName(QStringLiteral("Decoded RDS"));
    ReceiverStrip->hide();
    column->addWidget(PanelBottom);
    setCentralWidget(central);

    ApdComPortMain = new TApdComPort(this);
    ApdComPortMain->setObjectName(QStringLiteral("ApdComPortMain"));
    ApdComPortMain->SetPortChooser([] { return TComSelectForm::Prompt(); });
    ApdDataPacketMain = new TApdDataPacket(this);
    ApdDataPacketMain->setObjectName(QStringLiteral("ApdDataPacketMain"));
    ApdDataPacketMain->SetComPort(ApdComPortMain);
    // The framer runs its events guarded: an error in one is reported and the
    // link goes on.
    connect(ApdDataPacketMain, &TApdDataPacket::StringPacket, this, &TfrmMain::ApdDataPacketMainStringPacket);
    connect(ApdDataPacketMain, &TApdDataPacket::Timeout, this, &TfrmMain::ApdDataPacketMainTimeout);
    DataPacketQueue = new TDataPacketQueue(this);
    DataPacketQueue->setObjectName(QStringLiteral("DataPacketQueue"));
    // Lines change the terminal and the LED fields batch after batch; the
    // screen gets one frame of them at a time.
    FramePacer = new TFramePacer(this);
    // The port tells when it opens what it carries: groups bring up the
    // receiver.
    connect(ApdComPortMain, &TApdComPort::OpenChanged, this,
            [this](bool open) { Guarded([&] { PortOpenChanged(open); }); });
    RdsReceiverMain = new TRdsReceiver(this);
    RdsReceiverMain->setObjectName(QStringLiteral("RdsReceiverMain"));
    ReceiverStrip->SetRows([this] { return RdsReceiverMain->StripRows(); });
    connect(RdsReceiverMain, &TRdsReceiver::TimeChanged, this, [this](unsigned changes) {
        Guarded([&] {
            if (ReceiverShown())
                ShowReceived(changes);
        });
    });
    ApdSLControllerMain = new TApdSLController(this);
    ApdSLControllerMain->setObjectName(QStringLiteral("ApdSLControllerMain"));
    ApdSLControllerMain->Lights = {ApdStatusLight1, ApdStatusLight2, ApdStatusLight3, ApdStatusLight4,
                                   ApdStatusLight5, ApdStatusLight6, ApdStatusLight7, ApdStatusLight8};
    SkinDataMain = new TSkinData(this);
    SkinDataMain->setObjectName(QStringLiteral("SkinDataMain"));
    HelpRouterMain = new THelpRouter(this);
    HelpRouterMain->setObjectName(QStringLiteral("HelpRouterMain"));
    AirModelMain = new TAirModel(this);
    AirModelMain->setObjectName(QStringLiteral("AirModelMain"));
    // The model's timer delivers its groups: each handled as an event is.
    AirModelMain->SetGroupSink(
        [this](const TRdsGroup& group, TAirModel::Clock::time_point) { Guarded([&] { AirGroup(group); }); });
}

void TfrmMain::CreateMenus()
{
    // The menu bar as the form designer lists it, menu by menu.
    const TMenuDef menus[] = {
        {&TfrmMain::mnuFile,
         "mnuFile",
         "&File",
         &TfrmMain::mnuFileClick,
         {{&TfrmMain::mnuOpenCOMPort, "mnuOpenCOMPort", "&Open COM Port", on(&TfrmMain::mnuOpenCOMPortClick)},
          {&TfrmMain::mnuCloseCOMPort, "mnuCloseCOMPort", "C&lose COM Port", on(&TfrmMain::mnuCloseCOMPortClick)},
          {&TfrmMain::N6, "N6"},
          {&TfrmMain::mnuCaptureToFile, "mnuCaptureToFile", "Ca&pture to File...",
           on(&TfrmMain::mnuCaptureToFileClick)},
          {&TfrmMain::mnuStopCapture, "mnuStopCapture", "Stop Cap&ture", on(&TfrmMain::mnuStopCaptureClick)},
          {&TfrmMain::N1, "N1"},
          {&TfrmMain::mnuExit, "mnuExit", "E&xit", on(&TfrmMain::mnuExitClick)}}},
        {&TfrmMain::mnuEdit,
         "mnuEdit",
         "&Edit",
         &TfrmMain::mnuEditClick,
         {{&TfrmMain::mnuAutoOpenCOMPort, "mnuAutoOpenCOMPort", "Auto-Open COM Port",
           on(&TfrmMain::mnuAutoOpenCOMPortClick), TMark::FlippedByHandler},
          {&TfrmMain::mnuScrollingPS, "mnuScrollingPS", "Scrolling PS", on(&TfrmMain::mnuScrollingPSClick),
           TMark::FlippedByHandler},
          {&TfrmMain::N3, "N3"},
          {&TfrmMain::mnuCOMPortSettings, "mnuCOMPortSettings", "COM Port Settings",
           on(&TfrmMain::mnuCOMPortSettingsClick)},
          {&TfrmMain::mnuChangeFreq, "mnuChangeFreq", "Change Frequency Setting", on(&TfrmMain::mnuChangeFreqClick)}}},
        {&TfrmMain::mnuView,
         "mnuView",
         "&View",
         &TfrmMain::mnuViewClick,
         {{&TfrmMain::mnuShowRadioText, "mnuShowRadioText", "Show Radio Text", on(&TfrmMain::mnuShowRadioTextClick),
           TMark::SetByHandler, Qt::CTRL | Qt::Key_R},
          {&TfrmMain::mnuShowTerminal, "mnuShowTerminal", "&Show Terminal", on(&TfrmMain::mnuShowTerminalClick),
           TMark::SetByHandler, Qt::CTRL | Qt::Key_T},
          {&TfrmMain::N4, "N4"},
          {&TfrmMain::mnuSkinned, "mnuSkinned", "Skinned Appearance", on(&TfrmMain::mnuSkinnedClick),
           TMark::FlippedByHandler},
          {&TfrmMain::N5, "N5"},
          {&TfrmMain::mnuStatusLine, "mnuStatusLine", "Status Line", on(&TfrmMain::mnuStatusLineClick),
           TMark::FlippedByHandler},
          {&TfrmMain::mnuTerminalTimes, "mnuTerminalTimes", "Show Arrival Times", on(&TfrmMain::mnuTerminalTimesClick),
           TMark::FlippedByHandler},
          {&TfrmMain::mnuTerminalEscaped, "mnuTerminalEscaped", "Show Bytes Escaped",
           on(&TfrmMain::mnuTerminalEscapedClick), TMark::FlippedByHandler}}},
        {&TfrmMain::Help1,
         "Help1",
         "&Help",
         nullptr,
         {{&TfrmMain::mnuHelpContents, "mnuHelpContents", "Contents", on(&TfrmMain::mnuHelpContentsClick)},
          {&TfrmMain::N2, "N2"},
          {&TfrmMain::About1, "About1", "&About", on(&TfrmMain::About1Click)}}},
    };
    for (const TMenuDef& menuDef : menus) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(menuDef.caption));
        menu->setObjectName(QString::fromLatin1(menuDef.name));
        this->*menuDef.field = menu;
        if (menuDef.dropDown)
            connect(menu, &QMenu::aboutToShow, this,
                    [this, fn = menuDef.dropDown] { Guarded([&] { (this->*fn)(); }); });
        for (const TMenuItem& item : menuDef.items)
            this->*item.field = addMenuItem(this, menu, item);
    }
    mnuCloseCOMPort->setEnabled(false);
    mnuStopCapture->setEnabled(false);
    CreateScrollSpeedMenu();
    CreateReceiverMenus();
    CreateReceptionMenu();
}

// "Radio Text Scroll Speed": five radio items (group 100) whose tags are
// the scroll periods, all handled by mnu00cpsClick.
void TfrmMain::CreateScrollSpeedMenu()
{
    mnuScrollSpeed = mnuEdit->addMenu(QStringLiteral("Radio Text Scroll Speed"));
    mnuScrollSpeed->setObjectName(QStringLiteral("mnuScrollSpeed"));
    ScrollSpeedGroup = new QActionGroup(this);
    ScrollSpeedGroup->setObjectName(QStringLiteral("ScrollSpeedGroup"));
    ScrollSpeedGroup->setExclusive(true);
    struct Speed {
        QAction* TfrmMain::*field;
        const char* name;
        const char* caption;
        int tag;
    };
    const Speed speeds[] = {{&TfrmMain::mnu00cps, "mnu00cps", "0.5 cps", 2000},
                            {&TfrmMain::mnu01cps, "mnu01cps", "1 cps", 1000},
                            {&TfrmMain::mnu02cps, "mnu02cps", "2 cps", 500},
                            {&TfrmMain::mnu03cps, "mnu03cps", "3 cps", 333},
                            {&TfrmMain::mnu04cps, "mnu04cps", "4 cps", 250}};
    for (const Speed& s : speeds) {
        QAction* a = mnuScrollSpeed->addAction(QString::fromLatin1(s.caption));
        a->setObjectName(QString::fromLatin1(s.name));
        a->setCheckable(true);
        a->setData(s.tag); // the item's tag
        ScrollSpeedGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { Guarded([this, a] { mnu00cpsClick(a); }); });
        this->*s.field = a;
    }
    mnu02cps->setChecked(true);
    // Last, after the submenu: the items above keep their places.
    mnuScrollBack = mnuEdit->addAction(QStringLiteral("Terminal Scroll-Back..."));
    mnuScrollBack->setObjectName(QStringLiteral("mnuScrollBack"));
    connect(mnuScrollBack, &QAction::triggered, this, [this] { Guarded([this] { mnuScrollBackClick(); }); });
}

// Two choices for the receiver of RDS groups, each a submenu of radio items
// at the end of the Edit menu: when a decoded text is shown, and which
// names the programme types go by.
void TfrmMain::CreateReceiverMenus()
{
    N7 = mnuEdit->addSeparator();
    N7->setObjectName(QStringLiteral("N7"));
    struct TChoice {
        QAction* TfrmMain::*field;
        const char* name;
        const char* caption;
    };
    const auto radioMenu = [this](QMenu* TfrmMain::*menuField, const char* name, const char* caption,
                                  QActionGroup* TfrmMain::*groupField, void (TfrmMain::*click)(QAction*),
                                  std::initializer_list<TChoice> choices) {
        QMenu* menu = mnuEdit->addMenu(QString::fromLatin1(caption));
        menu->setObjectName(QString::fromLatin1(name));
        this->*menuField = menu;
        auto* group = new QActionGroup(this);
        group->setExclusive(true);
        this->*groupField = group;
        for (const TChoice& choice : choices) {
            QAction* a = menu->addAction(QString::fromLatin1(choice.caption));
            a->setObjectName(QString::fromLatin1(choice.name));
            a->setCheckable(true);
            group->addAction(a);
            connect(a, &QAction::triggered, this, [this, a, click] { Guarded([&] { (this->*click)(a); }); });
            this->*choice.field = a;
        }
        menu->actions().constFirst()->setChecked(true);
    };
    radioMenu(&TfrmMain::mnuReceiverTextRule, "mnuReceiverTextRule", "Receiver Text Rule",
              &TfrmMain::ReceiverTextRuleGroup, &TfrmMain::mnuReceiverTextRuleClick,
              {{&TfrmMain::mnuTextWhole, "mnuTextWhole", "Whole"},
               {&TfrmMain::mnuTextAsReceived, "mnuTextAsReceived", "As Received"}});
    radioMenu(&TfrmMain::mnuPtyNames, "mnuPtyNames", "PTY Names", &TfrmMain::PtyNamesGroup, &TfrmMain::mnuPtyNamesClick,
              {{&TfrmMain::mnuPtyRds, "mnuPtyRds", "RDS (Europe)"},
               {&TfrmMain::mnuPtyRbds, "mnuPtyRbds", "RBDS (North America)"}});
}

// "Reception" at the end of the Edit menu, with the receiver's choices:
// "Ideal" or "Through the air" (radio items), then the reception's block errors and the encoder model's
// group sequence, each asked for in an input query.
void TfrmMain::CreateReceptionMenu()
{
    mnuReception = mnuEdit->addMenu(QStringLiteral("Reception"));
    mnuReception->setObjectName(QStringLiteral("mnuReception"));
    ReceptionGroup = new QActionGroup(this);
    ReceptionGroup->setObjectName(QStringLiteral("ReceptionGroup"));
    ReceptionGroup->setExclusive(true);
    const TMenuItem items[] = {
        {&TfrmMain::mnuIdeal, "mnuIdeal", "Ideal", on(&TfrmMain::mnuReceptionClick), TMark::SetByHandler},
        {&TfrmMain::mnuThroughTheAir, "mnuThroughTheAir", "Through the air", on(&TfrmMain::mnuReceptionClick),
         TMark::SetByHandler},
        {&TfrmMain::N8, "N8"},
        {&TfrmMain::mnuBlockErrorRate, "mnuBlockErrorRate", "Block Error Rate...",
         on(&TfrmMain::mnuBlockErrorRateClick)},
        {&TfrmMain::mnuBlockErrorSeed, "mnuBlockErrorSeed", "Block Error Seed...",
         on(&TfrmMain::mnuBlockErrorSeedClick)},
        {&TfrmMain::mnuGroupSequence, "mnuGroupSequence", "Group Sequence...", on(&TfrmMain::mnuGroupSequenceClick)},
    };
    for (const TMenuItem& item : items)
        this->*item.field = addMenuItem(this, mnuReception, item);
    ReceptionGroup->addAction(mnuIdeal);
    ReceptionGroup->addAction(mnuThroughTheAir);
    mnuIdeal->setChecked(true);
}

int TfrmMain::Height() const { return State.OuterHeight; }

void TfrmMain::SetHeight(int outerHeight)
{
    // The size limits hold the height between the minimum and the maximum.
    const int outer = qBound(MinHeight, outerHeight, MaxHeight);
    State.OuterHeight = outer;
    centralWidget()->setFixedHeight(MainLayout::ClientHeightFor(outer));
    // Lay out at once, so that the panels stand where they belong even
    // before the window is shown.
    layout()->activate();
    centralWidget()->layout()->activate();
}

QRect TfrmMain::FrameRect() const { return frameGeometry(); }

QRect TfrmMain::ShownFrameRect()
{
    menuBar()->ensurePolished();
    layout()->invalidate();
    layout()->activate();
    return frameGeometry();
}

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
    // FormShow belongs to the first show only, not to a restore from the
    // taskbar or a show after a hide.
    if (!e->spontaneous() && !State.FormShown) {
        State.FormShown = true;
        Guarded([this] { FormShow(); });
    }
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    // The captured lines first: the close waits and the settings save may
    // take a while, and a second stop signal in them ends the program at
    // once.
    if (CaptureMain)
        CaptureMain->Flush();
    // The window closes only when the whole stop sequence ran; an error
    // keeps it open with the user told why.
    bool done = false;
    Guarded([&] { done = FormClose(); });
    if (done) {
        // Last, so that lines received while the port closed are captured too.
        StopCaptureAndReplay();
        e->accept();
    } else {
        e->ignore();
    }
}

void TfrmMain::FormCreate()
{
    // The designed position mode keeps the window where the settings put it:
    // nothing to do here, as Qt does not move a window when it is shown.
    HelpRouterMain->SetHelpFile(TAppPaths::Current().HelpFile());
    LoadPortSettings(ApdComPortMain);
    LoadAppSettings();
    // A period that matches no item leaves the check where it was.
    for (QAction* a : ScrollSpeedGroup->actions())
        if (a->data().toInt() == mmLabelRT->ScrollSpeed())
            a->setChecked(true);
}

void TfrmMain::FormShow()
{
    mmLabelRT->SetAutoScroll(true);
    if (mnuAutoOpenCOMPort->isChecked() || State.PortForRun)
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

void TfrmMain::ToggleTerminal()
{
    if (TerminalShown()) {
        // The terminal goes first so that the shrunken window is laid out
        // without it, not squeezed around it.
        AdTerminalMain->setVisible(false);
        SetHeight(MinHeight);
        MarkTerminalShown(false);
    } else {
        AdTerminalMain->setVisible(true);
        SetHeight(MaxHeight);
        MarkTerminalShown(true);
    }
    RefreshSkinnedMenu();
}

bool TfrmMain::TerminalShown() const { return Height() > MinHeight + 10; }

void TfrmMain::MarkTerminalShown(bool shown)
{
    LabelHideTerm->setText(shown ? QStringLiteral("[ Hide Terminal ]") : QStringLiteral("[ Show Terminal ]"));
    mnuShowTerminal->setChecked(shown);
}

void TfrmMain::RefreshSkinnedMenu()
{
    if (SkinDataMain->Active())
        SkinDataMain->UpdateSkinMenu();
}

void TfrmMain::SetSkinned(bool on)
{
    for (TApdStatusLight* lamp : findChildren<TApdStatusLight*>()) {
        lamp->SetLitColor(on ? clBlue : clRed);
        lamp->SetNotLitColor(on ? clSilver : clGreen);
    }
    AdTerminalMain->SetColor(on ? SkinDataMain->ButtonFaceColor() : clBlack);
    AdTerminalMain->SetFontColor(on ? clBlue : clSilver);
    SkinDataMain->SetActive(on);
    mnuSkinned->setChecked(SkinDataMain->Active());
    RefreshSkinnedMenu();
}

void TfrmMain::mnuExitClick() { close(); }

void TfrmMain::LabelHideTermClick() { ToggleTerminal(); }

void TfrmMain::mnuShowTerminalClick() { ToggleTerminal(); }

void TfrmMain::mnuAutoOpenCOMPortClick(QAction* sender)
{
    // Takes effect at the next start; the settings store saves it.
    sender->setChecked(!sender->isChecked());
    RefreshSkinnedMenu();
}

void TfrmMain::mnuSkinnedClick()
{
    mnuSkinned->setChecked(!mnuSkinned->isChecked());
    SetSkinned(mnuSkinned->isChecked());
}

void TfrmMain::mnuViewClick()
{
    mnuTerminalTimes->setChecked(AdTerminalMain->ShowTimes());
    mnuTerminalEscaped->setChecked(AdTerminalMain->Escaped());
    mnuShowRadioText->setChecked(!mmLabelRT->isHidden());
    mnuShowTerminal->setChecked(TerminalShown());
    mnuSkinned->setChecked(SkinDataMain->Active());
}

void TfrmMain::mnuChangeFreqClick()
{
    const QString old = fromCaption(mmLabelFreq->Caption());
    QString text = old;
    // The dialog comes back until 1 to 5 characters are confirmed; blanks
    // count, nothing is trimmed.
    do {
        InputQueryDlg(QStringLiteral("Update Frequency"), QStringLiteral("Enter maximum 5 characters:"), -1, -1, text);
    } while (text.length() < 1 || text.length() > 5);
    if (text != old)
        mmLabelFreq->SetCaption(toCaption(text));
}

void TfrmMain::mnuHelpContentsClick() { HelpRouterMain->HelpCommand(HELP_CONTENTS, 0); }

void TfrmMain::About1Click() { ShowAbout(); }
