// TfrmMain operations of the receiver display: scroll period, dynamic PS,
// RadioText visibility, and the handler of received lines.
#include "app/rdsMain.h"
#include "display/Interpreter.h"
#include "display/MMLedLabel.h"
#include "handover/DataPacket.h"
#include "platform/widgets/AdTerminal.h"

#include <QAction>

#include <memory>

namespace {
// One blank, then the text.
QByteArray blankThen(QByteArrayView text)
{
    QByteArray out;
    out.reserve(1 + text.size());
    out.append(' ').append(text);
    return out;
}
} // namespace

void TfrmMain::SetScrollSpeed(int period)
{
    mmLabelPS->SetScrollSpeed(period);
    mmLabelRT->SetScrollSpeed(period);
}

void TfrmMain::SetDynamicPS(bool on)
{
    mmLabelPS->SetAutoScroll(on);
    if (!mmLabelPS->AutoScroll())
        mmLabelPS->SetCurrentStep(0);
}

// Visibility here is the field's own flag, which holds also while the
// window itself is not shown yet.
void TfrmMain::SetRadioTextVisible(bool visible)
{
    mmLabelRT->setVisible(visible);
    mnuShowRadioText->setChecked(!mmLabelRT->isHidden());
    RefreshSkinnedMenu();
}

void TfrmMain::WMDataPacket(TDataPacketEvent* message)
{
    QByteArray line;
    {
        // Freed before anything else, so nothing below can leak it.
        std::unique_ptr<TWM_DATAPKTMSG> record(message->TakeRecord());
        if (!record)
            return;
        line = std::move(record->Data);
    }
    AdTerminalMain->WriteString(line);
    AdTerminalMain->WriteString("\r\n");

    const TDisplayChange change = InterpretLine(line);
    switch (change.Field) {
    case TDisplayChange::PS:
        mmLabelPS->SetCaption(change.Text.toByteArray());
        // A scrolling name gets one blank in front, so every pass begins
        // with its first character at the left edge.
        if (mmLabelPS->AutoScroll()) {
            mmLabelPS->SetCurrentStep(0);
            mmLabelPS->SetCaption(blankThen(mmLabelPS->Caption()));
        }
        break;
    case TDisplayChange::RT:
        mmLabelRT->SetCaption(blankThen(change.Text));
        mmLabelRT->SetCurrentStep(0);
        break;
    case TDisplayChange::None: break;
    }
}

void TfrmMain::mnu00cpsClick(QAction* sender)
{
    sender->setChecked(true);
    SetScrollSpeed(sender->data().toInt());
}

void TfrmMain::mnuEditClick() { mnuScrollingPS->setChecked(mmLabelPS->AutoScroll()); }

void TfrmMain::mnuScrollingPSClick(QAction* sender)
{
    sender->setChecked(!sender->isChecked());
    RefreshSkinnedMenu();
    SetDynamicPS(sender->isChecked());
}

void TfrmMain::mnuShowRadioTextClick() { SetRadioTextVisible(mmLabelRT->isHidden()); }

void TfrmMain::LabelRTClick() { SetRadioTextVisible(mmLabelRT->isHidden()); }
