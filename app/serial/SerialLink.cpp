// TfrmMain operations of the serial link: open, close, packet events, the
// hand-over of a line (captured, replayed), File menu.
#include "app/rdsMain.h"

#include "air/AirModel.h"
#include "capture/CaptureReplay.h"
#include "capture/CaptureWriter.h"
#include "handover/DataPacket.h"
#include "platform/base/Errors.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/ApdDataPacket.h"
#include "platform/serial/port/TickWait.h"
#include "platform/serial/ui/ApdStatusLight.h"
#include "platform/widgets/AdTerminal.h"
#include "platform/widgets/FramePacer.h"

#include <QAction>

namespace {

void applyPortMenuRule(TfrmMain* w)
{
    const bool open = w->ApdComPortMain->Open();
    w->mnuOpenCOMPort->setEnabled(!open);
    w->mnuCloseCOMPort->setEnabled(open);
}
} // namespace

void TfrmMain::OpenPort()
{
    // A device that goes away while open closes the port (PortLost).
    connect(ApdComPortMain, &TApdComPort::DeviceLost, this, &TfrmMain::PortLost, Qt::UniqueConnection);

    ApdComPortMain->SetOpen(true);
    State.PortLost = false;
    State.LastPort.clear(); // the status line names the port anew
    TickWait(kOpenWaitTicks);
    ApdSLControllerMain->SetComPort(ApdComPortMain);
    ApdSLControllerMain->SetMonitoring(true);
    ApdComPortMain->FlushInBuffer();

    applyPortMenuRule(this);
    RefreshSkinnedMenu();
}

void TfrmMain::ClosePort()
{
    if (!ApdComPortMain->Open())
        return;
    AdTerminalMain->SetActive(false);
    ApdSLControllerMain->SetMonitoring(false);
    ApdSLControllerMain->SetComPort(nullptr);
    ApdComPortMain->SetOpen(false);
    TickWait(kCloseWaitTicks);

    applyPortMenuRule(this);
    RefreshSkinnedMenu();
}

void TfrmMain::ApdDataPacketMainStringPacket(TApdDataPacket*, const QByteArray& data)
{
    const bool groups = ApdComPortMain->Traffic() == TPortTraffic::Groups;
    HandOverLine(ApdComPortMain->ComNumber(), data, groups ? TLineKind::Group : TLineKind::Command);
}

void TfrmMain::HandOverLine(uint16_t port, const QByteArray& data) { HandOverLine(port, data, TLineKind::Command); }

void TfrmMain::HandOverLine(uint16_t port, const QByteArray& data, TLineKind kind)
{
    ++State.LinesReceived;
    if (CaptureMain)
        CaptureMain->Append(port, data);
    // The queue owns the record from here on and frees it if it is never
    // handled.
    DataPacketQueue->Post(new TWM_DATAPKTMSG{data, kind});
    FramePacer->Stir();
}

// The receiver comes up with the first replayed group line, and stays when
// the replay ends: the panel keeps what it showed, as a radio whose signal
// has faded (the RDS lamp goes out).
void TfrmMain::ReplayLine(uint16_t port, const QByteArray& data, TLineKind kind)
{
    if (kind == TLineKind::Group)
        ShowReceiver(true);
    HandOverLine(port, data, kind);
}

void TfrmMain::StartCapture(TCaptureWriter* writer)
{
    writer->setParent(this);
    CaptureMain = writer;
}

void TfrmMain::StartReplay(TCaptureReplay* replay, const QString& file)
{
    State.ReplayFile = file;
    replay->setParent(this);
    ReplayMain = replay;
    ReplayMain->Start();
}

void TfrmMain::StopCaptureAndReplay()
{
    if (ReplayMain)
        ReplayMain->Stop();
    if (CaptureMain)
        CaptureMain->Close();
    AirModelMain->SetOnAir(false);
    if (GroupsOutMain)
        GroupsOutMain->Close();
}

void TfrmMain::ApdDataPacketMainTimeout(TApdDataPacket*) { ApdDataPacketMain->SetEnabled(true); }

void TfrmMain::mnuFileClick()
{
    applyPortMenuRule(this);
    const bool capturing = CaptureMain && CaptureMain->Capturing();
    mnuCaptureToFile->setEnabled(!capturing);
    mnuStopCapture->setEnabled(capturing);
}

void TfrmMain::mnuOpenCOMPortClick() { OpenPort(); }

void TfrmMain::mnuCloseCOMPortClick() { ClosePort(); }

// A port that carries groups brings the receiver up as it opens, and takes
// it down as it closes; a commands port leaves the panel as it is.
void TfrmMain::PortOpenChanged(bool open)
{
    const bool groups = open && ApdComPortMain->Traffic() == TPortTraffic::Groups;
    if (groups)
        ShowReceiver(true);
    else if (State.GroupsPortOpen)
        ShowReceiver(ThroughTheAir()); // through the air it stays up
    State.GroupsPortOpen = groups;
}

// The device went away: close the port as the menu command would (lamps
// dark, menu rule; the terminal keeps what it shows) and say which device.
void TfrmMain::PortLost(const QString& message)
{
    State.PortLost = true;
    Guarded([this] { ClosePort(); });
    ErrorHandler::Report(message);
}
