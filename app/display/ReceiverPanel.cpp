// TfrmMain operations of the receiver of RDS groups: the panel shows what a
// radio decodes of them, by the receiver's text rule and programme type
// names, while they come in.
#include "app/FrontPanel.h"
#include "app/RdsReceiver.h"
#include "app/ReceiverStrip.h"
#include "app/rdsMain.h"
#include "display/MMLedLabel.h"
#include "rds/LedText.h"

#include <QAction>

namespace {
// A field's text: the LED font's codes, and the one blank in front that a
// scrolling text gets, so that every pass begins with its first character
// at the left edge.
QByteArray fieldText(const QString& text, bool scrolling)
{
    const QByteArray codes = LedText(text);
    return scrolling ? ' ' + codes : codes;
}
} // namespace

bool TfrmMain::ReceiverShown() const { return !ReceiverStrip->isHidden(); }

// Coming up is a retune: the receiver starts from nothing and the fields
// show what it has, which is nothing yet. Going down leaves the fields as
// they are, as closing a commands port does, and the indicators as the
// picture has them.
void TfrmMain::ShowReceiver(bool on)
{
    if (on == ReceiverShown())
        return;
    RdsReceiverMain->Reset();
    ReceiverStrip->setVisible(on);
    if (on)
        ShowReceived(RdsChange::All);
    else
        Image1->SetIndicators(std::nullopt);
}

void TfrmMain::ReceiveGroupLine(const QByteArray& line)
{
    // A line of a groups port that closed before it was handled has no
    // receiver left to go to.
    if (!ReceiverShown())
        return;
    if (const unsigned changes = RdsReceiverMain->FeedLine(line))
        ShowReceived(changes);
}

void TfrmMain::ReceiveGroup(const TRdsGroup& group)
{
    if (!ReceiverShown())
        return;
    if (const unsigned changes = RdsReceiverMain->FeedGroup(group))
        ShowReceived(changes);
}

void TfrmMain::ShowReceived(unsigned changes)
{
    // A text shown whole is a new text each time it changes, and starts
    // from its first character, as a PS or RT line does; a text shown as
    // received changes a segment at a time and goes on scrolling where it
    // was, unless the station itself changed.
    const TRdsDecoder& decoder = RdsReceiverMain->Decoder();
    const bool restart = decoder.DisplayRule() == TDisplayRule::Whole || (changes & RdsChange::Station);
    if (changes & (RdsChange::Ps | RdsChange::Station)) {
        mmLabelPS->SetCaption(fieldText(decoder.Ps(), mmLabelPS->AutoScroll()));
        if (restart && mmLabelPS->AutoScroll())
            mmLabelPS->SetCurrentStep(0);
    }
    if (changes & (RdsChange::Rt | RdsChange::Station)) {
        mmLabelRT->SetCaption(fieldText(decoder.Rt(), true));
        if (restart)
            mmLabelRT->SetCurrentStep(0);
    }
    if (changes & (RdsChange::Flags | RdsChange::Decoding | RdsChange::Station))
        Image1->SetIndicators(RdsReceiverMain->Indicators());
    if (changes & ~(RdsChange::Flags | RdsChange::Received))
        ReceiverStrip->Refresh();
}

void TfrmMain::SetReceiverTextRule(TDisplayRule rule)
{
    const unsigned changes = RdsReceiverMain->SetRule(rule);
    mnuTextWhole->setChecked(rule == TDisplayRule::Whole);
    mnuTextAsReceived->setChecked(rule == TDisplayRule::AsReceived);
    if (ReceiverShown() && changes)
        ShowReceived(changes);
}

void TfrmMain::SetPtyNames(TPtyTable table)
{
    const unsigned changes = RdsReceiverMain->SetPtyTable(table);
    mnuPtyRds->setChecked(table == TPtyTable::Rds);
    mnuPtyRbds->setChecked(table == TPtyTable::Rbds);
    if (ReceiverShown() && changes)
        ShowReceived(changes);
}

void TfrmMain::mnuReceiverTextRuleClick(QAction* sender)
{
    SetReceiverTextRule(sender == mnuTextAsReceived ? TDisplayRule::AsReceived : TDisplayRule::Whole);
}

void TfrmMain::mnuPtyNamesClick(QAction* sender)
{
    SetPtyNames(sender == mnuPtyRbds ? TPtyTable::Rbds : TPtyTable::Rds);
}
