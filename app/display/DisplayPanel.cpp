// TfrmMain operations of the receiver display: scroll period, dynamic PS,
// RadioText visibility, and the handler of received lines.
#include "app/rdsMain.h"
#include "display/Interpreter.h"
#include "display/MMLedLabel.h"
#include "handover/DataPacket.h"
#include "platform/widgets/AdTerminal.h"

#include <QAction>

#include <cstring>
#include <memory>

namespace {
// One blank, then the text: composed in one buffer that lives from line to
// line, so a stream of lines allocates nothing here. The fields copy it.
QByteArrayView blankThen(QByteArrayView text)
{
    static QByteArray composed;
    composed.resize(1 + text.size());
    composed[0] = ' ';
    if (!text.isEmpty())
        std::memcpy(composed.data() + 1, text.data(), size_t(text.size()));
    return composed;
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
    TLineKind kind = TLineKind::Command;
    {
        // Freed before anything else, so nothing below can leak it.
        std::unique_ptr<TWM_DATAPKTMSG> record(message->TakeRecord());
        if (!record)
            return;
        line = std::move(record->Data);
        kind = record->Kind;
    }
    AdTerminalMain->WriteString(line);
    AdTerminalMain->WriteString("\r\n");

    if (kind == TLineKind::Group) {
        ReceiveGroupLine(line);
        return;
    }

    const TDisplayChange change = InterpretLine(line);
    TellAirModel(line, change);
    // Through the air, the fields show what the receiver decodes.
    if (ThroughTheAir())
        return;
    switch (change.Field) {
    case TDisplayChange::PS:
        mmLabelPS->SetCaption(change.Text);
        // A scrolling name gets one blank in front, so every pass begins
        // with its first character at the left edge.
        if (mmLabelPS->AutoScroll()) {
            mmLabelPS->SetCurrentStep(0);
            const QByteArrayView scrolling = blankThen(mmLabelPS->Caption());
            mmLabelPS->SetCaption(scrolling);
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
