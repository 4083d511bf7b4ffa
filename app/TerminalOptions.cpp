// The terminal's views and scroll-back, and the status line under it: each
// off (the scroll-back at its 200 rows) until the user asks for it.
#include "app/StatusLine.h"
#include "app/rdsMain.h"
#include "capture/CaptureReplay.h"
#include "capture/CaptureWriter.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/SerialDevices.h"
#include "platform/widgets/AdTerminal.h"

#include <QAction>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QTimer>

#include <cstring>

namespace {
// The open port as the status line names it.
QString openPortText(const TApdComPort& port)
{
    const QString& path = port.DevicePath();
    const TDeviceKind& kind = DeviceKindOf(path);
    const bool hasLine = std::strcmp(kind.name, "network") != 0;
    return StatusLine::PortText(port.ComNumber(), kind.describe(path), hasLine, port.Config(), port.Senders());
}
} // namespace

// The check mark holds the choice: the receiver strip, while shown, takes
// the status line's place.
void TfrmMain::SetStatusLineShown(bool on)
{
    mnuStatusLine->setChecked(on);
    LabelStatus->setVisible(on && !ReceiverShown());
    if (on) {
        UpdateStatusLine();
        StatusTimer->start();
    } else {
        StatusTimer->stop();
    }
}

void TfrmMain::UpdateStatusLine()
{
    using namespace StatusLine;
    TFacts facts;
    if (ApdComPortMain->Open()) {
        State.LastPort = openPortText(*ApdComPortMain);
        facts.State = TPortState::Open;
    } else {
        facts.State = State.PortLost ? TPortState::Lost : TPortState::Closed;
    }
    facts.Port = !State.LastPort.isEmpty() ? State.LastPort
        : ApdComPortMain->ComNumber() > 0  ? QStringLiteral("COM%1").arg(ApdComPortMain->ComNumber())
                                           : QString();
    facts.Lines = State.LinesReceived;
    if (CaptureMain && CaptureMain->Capturing()) {
        facts.CaptureFile = CaptureMain->Path();
        facts.CaptureBytes = QFileInfo(CaptureMain->Path()).size();
    }
    if (ReplayMain) {
        facts.Replay = ReplayMain->Running() ? TReplayState::Running : TReplayState::Finished;
        facts.ReplayTime = ReplayMain->LastLineTime();
        facts.ReplayLines = ReplayMain->LinesReplayed();
        facts.ReplaySkipped = ReplayMain->LinesSkipped();
    }
    const QString text = Text(facts);
    if (LabelStatus->toolTip() == text)
        return;
    // A line too long for the room keeps its start; the whole is in the tip.
    LabelStatus->setToolTip(text);
    LabelStatus->setText(LabelStatus->fontMetrics().elidedText(text, Qt::ElideRight, LabelStatus->width()));
}

void TfrmMain::mnuStatusLineClick() { SetStatusLineShown(!mnuStatusLine->isChecked()); }

void TfrmMain::mnuTerminalTimesClick()
{
    AdTerminalMain->SetShowTimes(!AdTerminalMain->ShowTimes());
    mnuTerminalTimes->setChecked(AdTerminalMain->ShowTimes());
}

void TfrmMain::mnuTerminalEscapedClick()
{
    AdTerminalMain->SetEscaped(!AdTerminalMain->Escaped());
    mnuTerminalEscaped->setChecked(AdTerminalMain->Escaped());
}

void TfrmMain::mnuScrollBackClick()
{
    bool ok = false;
    const int rows = QInputDialog::getInt(this, QStringLiteral("Terminal Scroll-Back"),
                                          QStringLiteral("Rows the terminal keeps (%1 to %2):")
                                              .arg(TTerminalBuffer::MinCapacity)
                                              .arg(TTerminalBuffer::MaxCapacity),
                                          AdTerminalMain->ScrollBack(), TTerminalBuffer::MinCapacity,
                                          TTerminalBuffer::MaxCapacity, 100, &ok);
    if (ok)
        AdTerminalMain->SetScrollBack(rows);
}
