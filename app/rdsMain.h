#pragma once
// TfrmMain: the program's one permanent window. Its operations are defined
// in the window's own folder, one file per subsystem (app/display/,
// app/serial/, app/about/, app/).
//
// What the window remembers lives in one of two places. Whatever a control
// or component can hold lives there: check marks, the LED fields' texts and
// periods, the skin engine's Active, the port's parameters. The little that
// none can hold lives in the one typed member State (TFormState); the
// window keeps no other fields of its own and no dynamic properties.

#include <QMainWindow>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTimer;
class QWidget;
class TAdTerminal;
class TApdComPort;
class TApdDataPacket;
class TApdSLController;
class TApdStatusLight;
class TAirModel;
class TCaptureReplay;
class TCaptureWriter;
class TClickLabel;
class TDataPacketEvent;
class TDataPacketQueue;
class TFramePacer;
class TFrontPanel;
class THelpRouter;
class TMMLEDLABEL;
class TRdsReceiver;
struct TRdsGroup;
class TReceiverStrip;
class TSkinData;
enum class TDisplayRule;       // rds/RdsText.h
enum class TLineKind : quint8; // handover/DataPacket.h
enum class TPtyTable;          // rds/ProgrammeType.h
struct TDisplayChange;
struct TGroupSequence;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // Outer window heights: terminal hidden at the minimum, shown at the maximum.
    static constexpr int MinHeight = 240;
    static constexpr int MaxHeight = 480;
    static constexpr int FixedWidth = 610;

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Outer (frame) geometry as the settings and the terminal rule see it.
    int Height() const;
    void SetHeight(int outerHeight);
    QRect FrameRect() const;
    // The frame as the window will be shown: its menu bar styled and laid
    // out (a style sheet counts only once a widget is polished).
    QRect ShownFrameRect();
    void MoveFrameTo(int left, int top);

    // --- display (app/display/DisplayPanel.cpp) ---
    void SetScrollSpeed(int period);
    void SetDynamicPS(bool on);
    void SetRadioTextVisible(bool visible);
    void WMDataPacket(TDataPacketEvent* message);
    void mnu00cpsClick(QAction* sender);
    void mnuEditClick();
    void mnuScrollingPSClick(QAction* sender);
    void mnuShowRadioTextClick();
    void LabelRTClick();

    // --- the receiver of RDS groups (app/display/ReceiverPanel.cpp) ---
    // While group lines come in (a port whose Devices value begins with
    // "groups:" is open, or a log of groups is replayed) the panel shows
    // what a radio decodes of them: PS and RT on the LED fields, the
    // indicators lit by the data, the receiver strip beside the lamps.
    // Otherwise it looks as it always has.
    bool ReceiverShown() const;
    void ShowReceiver(bool on);
    // A received group line: decoded while the receiver is shown.
    void ReceiveGroupLine(const QByteArray& line);
    // A group from a source inside the program: decoded while the receiver
    // is shown, as a received line's group is.
    void ReceiveGroup(const TRdsGroup& group);
    // Brings what the receiver changed (RdsChange bits) to the panel.
    void ShowReceived(unsigned changes);
    // The rule for when a decoded text is shown, and the programme type
    // names (RDS or North American RBDS): the Edit menu's choices.
    void SetReceiverTextRule(TDisplayRule rule);
    void SetPtyNames(TPtyTable table);
    void mnuReceiverTextRuleClick(QAction* sender);
    void mnuPtyNamesClick(QAction* sender);
    void PortOpenChanged(bool open);

    // --- serial link (app/serial/SerialLink.cpp) ---
    void OpenPort();
    void ClosePort();
    void ApdDataPacketMainStringPacket(TApdDataPacket* sender, const QByteArray& data);
    void ApdDataPacketMainTimeout(TApdDataPacket* sender);
    void mnuFileClick();
    void mnuOpenCOMPortClick();
    void mnuCloseCOMPortClick();
    void PortLost(const QString& message); // the open device went away
    // The one way a line enters the window, from the port's framer or from a
    // replay: recorded when capturing, then posted as WM_DATAPKT.
    void HandOverLine(uint16_t port, const QByteArray& data, TLineKind kind);
    void HandOverLine(uint16_t port, const QByteArray& data); // a command line
    // A replayed line: group lines bring the receiver up first.
    void ReplayLine(uint16_t port, const QByteArray& data, TLineKind kind);
    // --capture and --replay: the window takes the writer or the replay and
    // keeps it until it closes.
    void StartCapture(TCaptureWriter* writer);
    void StartReplay(TCaptureReplay* replay, const QString& file = QString());
    // Ends the replay and flushes and closes the capture file.
    void StopCaptureAndReplay();
    // File > Capture to File... and Stop Capture (app/CaptureMenu.cpp).
    void mnuCaptureToFileClick();
    void mnuStopCaptureClick();
    // Flushes and closes the capture file; lines go on being received.
    void StopCapture();

    // --- port settings store and options dialog (app/serial/PortSettings.cpp, app/serial/PortOptions.cpp) ---
    void LoadPortSettings(TApdComPort* port);
    void SavePortSettings(TApdComPort* port);
    void ShowPortSettings();
    // --port N: port n is opened when the window is first shown, as
    // Auto-Open would; the settings keep the saved port unless the user
    // chooses the port's settings in the dialog.
    void SetPortForRun(uint16_t n);
    void mnuCOMPortSettingsClick();

    // --- shell (app/rdsMain.cpp) ---
    void FormCreate();
    void FormShow();
    bool FormClose(); // true when the whole stop sequence ran
    void ToggleTerminal();
    void SetSkinned(bool on);
    // The terminal counts as shown while the window is taller than
    // MinHeight + 10; hidden, the window is cut off below the radio.
    bool TerminalShown() const;
    // The "[ Hide Terminal ]" / "[ Show Terminal ]" label and the View
    // menu's check mark, for the terminal shown or hidden.
    void MarkTerminalShown(bool shown);
    // Rebuilds the skinned menu bar, only while the skin is on.
    void RefreshSkinnedMenu();
    void mnuExitClick();
    void LabelHideTermClick();
    void mnuShowTerminalClick();
    void mnuAutoOpenCOMPortClick(QAction* sender);
    void mnuSkinnedClick();
    void mnuViewClick();
    void mnuChangeFreqClick();
    void mnuHelpContentsClick();
    void About1Click();

    // --- terminal views and the status line (app/TerminalOptions.cpp) ---
    void SetStatusLineShown(bool on);
    void UpdateStatusLine();
    void mnuStatusLineClick();
    void mnuTerminalTimesClick();
    void mnuTerminalEscapedClick();
    void mnuScrollBackClick();

    // --- application settings store (app/AppSettings.cpp) ---
    void LoadAppSettings();
    void SaveAppSettings();

    // --- About dialog (app/about/ShowAbout.cpp) ---
    void ShowAbout();

    // --- reception through the air (app/display/AirPanel.cpp) ---
    // "Ideal" shows what the encoder was told, at once and in full.
    // "Through the air" gives each PS and RT to the encoder's model
    // (AirModelMain) instead of the fields, and the panel shows what the
    // receiver decodes of the groups it sends. The model is told every
    // line in either mode, and sends while its groups go somewhere: through
    // the air, or to the --groups-out file.
    bool ThroughTheAir() const;
    void SetThroughTheAir(bool on);
    void SetBlockErrorRate(int percent);
    void SetBlockErrorSeed(quint32 seed);
    void SetGroupSequence(const TGroupSequence& sequence);
    // A received command line as the encoder's model takes it.
    void TellAirModel(const QByteArray& line, const TDisplayChange& change);
    // One group the model sent, as received.
    void AirGroup(const TRdsGroup& group);
    // --groups-out: the window takes the writer and keeps it until it closes.
    void StartGroupsOut(TCaptureWriter* writer);
    void mnuReceptionClick(QAction* sender);
    void mnuBlockErrorRateClick();
    void mnuBlockErrorSeedClick();
    void mnuGroupSequenceClick();

    // Child controls, as the form designer would publish them.
    QWidget* PanelBottom = nullptr;
    QLabel* LabelStatus =
        nullptr; // the status line, right of the lamps; hidden unless asked for, and while the receiver strip shows
    QTimer* StatusTimer = nullptr; // brings it up to date while shown
    TApdStatusLight* ApdStatusLight1 = nullptr;
    TApdStatusLight* ApdStatusLight2 = nullptr;
    TApdStatusLight* ApdStatusLight3 = nullptr;
    TApdStatusLight* ApdStatusLight4 = nullptr;
    TApdStatusLight* ApdStatusLight5 = nullptr;
    TApdStatusLight* ApdStatusLight6 = nullptr;
    TApdStatusLight* ApdStatusLight7 = nullptr;
    TApdStatusLight* ApdStatusLight8 = nullptr;
    QWidget* PanelLeft = nullptr;
    QWidget* PanelRight = nullptr;
    QWidget* PanelRadio = nullptr;
    TFrontPanel* Image1 = nullptr;
    TMMLEDLABEL* mmLabelPS = nullptr;
    TMMLEDLABEL* mmLabelRT = nullptr;
    TMMLEDLABEL* mmLabelFreq = nullptr;
    TClickLabel* LabelHideTerm = nullptr;
    TClickLabel* LabelRT = nullptr;
    QWidget* PanelTerminal = nullptr;
    TAdTerminal* AdTerminalMain = nullptr;
    TApdComPort* ApdComPortMain = nullptr;
    TApdDataPacket* ApdDataPacketMain = nullptr;
    TApdSLController* ApdSLControllerMain = nullptr;
    TRdsReceiver* RdsReceiverMain = nullptr;     // decodes group lines
    TReceiverStrip* ReceiverStrip = nullptr;     // in PanelBottom, shown with the receiver
    TDataPacketQueue* DataPacketQueue = nullptr; // the posted WM_DATAPKT messages, in order
    TFramePacer* FramePacer = nullptr;           // one repaint a frame while lines stream in
    TCaptureWriter* CaptureMain = nullptr;       // only with --capture
    TCaptureReplay* ReplayMain = nullptr;        // only with --replay
    TSkinData* SkinDataMain = nullptr;
    THelpRouter* HelpRouterMain = nullptr;
    TAirModel* AirModelMain = nullptr;       // the encoder's model and the reception
    TCaptureWriter* GroupsOutMain = nullptr; // only with --groups-out

    QMenu* mnuFile = nullptr;
    QAction* mnuOpenCOMPort = nullptr;
    QAction* mnuCloseCOMPort = nullptr;
    QAction* N6 = nullptr;
    QAction* mnuCaptureToFile = nullptr;
    QAction* mnuStopCapture = nullptr;
    QAction* N1 = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuEdit = nullptr;
    QAction* mnuAutoOpenCOMPort = nullptr;
    QAction* mnuScrollingPS = nullptr;
    QAction* N3 = nullptr;
    QAction* mnuCOMPortSettings = nullptr;
    QAction* mnuChangeFreq = nullptr;
    QAction* mnuScrollBack = nullptr;
    QMenu* mnuScrollSpeed = nullptr;
    QActionGroup* ScrollSpeedGroup = nullptr; // radio group 100
    QAction* mnu00cps = nullptr;
    QAction* mnu01cps = nullptr;
    QAction* mnu02cps = nullptr;
    QAction* mnu03cps = nullptr;
    QAction* mnu04cps = nullptr;
    QAction* N7 = nullptr;
    QMenu* mnuReceiverTextRule = nullptr;
    QActionGroup* ReceiverTextRuleGroup = nullptr;
    QAction* mnuTextWhole = nullptr;
    QAction* mnuTextAsReceived = nullptr;
    QMenu* mnuPtyNames = nullptr;
    QActionGroup* PtyNamesGroup = nullptr;
    QAction* mnuPtyRds = nullptr;
    QAction* mnuPtyRbds = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuShowRadioText = nullptr;
    QAction* mnuShowTerminal = nullptr;
    QAction* N4 = nullptr;
    QAction* mnuSkinned = nullptr;
    QAction* N5 = nullptr;
    QAction* mnuStatusLine = nullptr;
    QAction* mnuTerminalTimes = nullptr;
    QAction* mnuTerminalEscaped = nullptr;
    QMenu* Help1 = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* N2 = nullptr;
    QAction* About1 = nullptr;
    QMenu* mnuReception = nullptr;
    QActionGroup* ReceptionGroup = nullptr;
    QAction* mnuIdeal = nullptr;
    QAction* mnuThroughTheAir = nullptr;
    QAction* N8 = nullptr;
    QAction* mnuBlockErrorRate = nullptr;
    QAction* mnuBlockErrorSeed = nullptr;
    QAction* mnuGroupSequence = nullptr;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The window's own state, beyond what its controls hold.
    struct TFormState {
        int OuterHeight = 0;         // as the settings and the terminal rule see it
        bool FormShown = false;      // FormShow has run: it belongs to the first show only
        long long LinesReceived = 0; // handed over since the start, replayed ones too
        bool PortLost = false;       // the device went away, and the port was not opened since
        QString LastPort;            // the status line's text for the port last opened
        QString ReplayFile;          // the file --replay reads, which no capture may be made into
        uint16_t PortForRun = 0;     // --port N, until the user chooses port settings
        uint16_t SavedPort = 0;      // the port the settings had when --port N was given
        bool GroupsPortOpen = false; // the port is open and carries groups
        bool ThroughTheAir = false;  // the reception mode; Qt checks a menu item before its handler runs
    };
    TFormState State;

    void CreateControls();
    void CreateMenus();
    void CreateScrollSpeedMenu();
    void CreateReceiverMenus();
    void CreateReceptionMenu();
    // On the air while its groups go somewhere.
    void UpdateAirModelOnAir();
};
