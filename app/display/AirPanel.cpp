// TfrmMain operations of the reception: "Ideal" or "Through the air", the
// encoder's model that every command line is told, the block errors of its
// reception, its group sequence, and the group stream of --groups-out.
#include "air/AirModel.h"
#include "air/AirSettings.h"
#include "app/RdsReceiver.h"
#include "app/rdsMain.h"
#include "capture/CaptureWriter.h"
#include "common/tbDlg.h"
#include "display/Interpreter.h"
#include "rds/EncoderCommand.h"
#include "rds/GroupLine.h"

#include <QAction>

#include <functional>
#include <optional>

namespace {
// Asks for a value until one that reads is confirmed or the dialog is
// cancelled; a value that does not read comes back in the field with the
// reason in the prompt, so nothing typed is lost.
template <typename T>
std::optional<T> askFor(const QString& caption, const QString& prompt, const QString& mistake, QString text,
                        const std::function<std::optional<T>(QStringView)>& read)
{
    QString asked = prompt;
    while (InputQueryDlg(caption, asked, -1, -1, text)) {
        if (const std::optional<T> value = read(text))
            return value;
        asked = mistake;
    }
    return std::nullopt;
}
} // namespace

bool TfrmMain::ThroughTheAir() const { return State.ThroughTheAir; }

// Through the air the receiver comes up afresh and hears the model's station
// from the start, as a radio switched on; back to "Ideal" it stays only for
// a groups port, and the fields keep what they show until the next PS or
// RT line.
void TfrmMain::SetThroughTheAir(bool on)
{
    const bool was = ThroughTheAir();
    State.ThroughTheAir = on;
    mnuThroughTheAir->setChecked(on);
    mnuIdeal->setChecked(!on);
    if (on && !was && ReceiverShown()) {
        // Up already for a groups port: retuned all the same.
        RdsReceiverMain->Reset();
        ShowReceived(RdsChange::All);
    } else if (on != was) {
        ShowReceiver(on || State.GroupsPortOpen);
    }
    UpdateAirModelOnAir();
    if (on && !was)
        AirModelMain->Retune();
}

void TfrmMain::UpdateAirModelOnAir()
{
    AirModelMain->SetOnAir(ThroughTheAir() || (GroupsOutMain && GroupsOutMain->Capturing()));
}

void TfrmMain::SetBlockErrorRate(int percent) { AirModelMain->SetErrorRate(percent); }

void TfrmMain::SetBlockErrorSeed(quint32 seed) { AirModelMain->SetSeed(seed); }

void TfrmMain::SetGroupSequence(const TGroupSequence& sequence) { AirModelMain->SetSequence(sequence); }

void TfrmMain::TellAirModel(const QByteArray& line, const TDisplayChange& change)
{
    switch (change.Field) {
    case TDisplayChange::PS: AirModelMain->SetPs(change.Text); break;
    case TDisplayChange::RT: AirModelMain->SetRt(change.Text); break;
    case TDisplayChange::None:
        if (const std::optional<TEncoderCommand> command = ReadEncoderCommand(line))
            AirModelMain->Apply(*command);
        break;
    }
}

void TfrmMain::AirGroup(const TRdsGroup& group)
{
    if (GroupsOutMain)
        GroupsOutMain->AppendLine(FormatGroupLine(group));
    if (ThroughTheAir())
        ReceiveGroup(group);
}

void TfrmMain::StartGroupsOut(TCaptureWriter* writer)
{
    writer->setParent(this);
    GroupsOutMain = writer;
    // A stream that stopped needs no more groups.
    connect(writer, &TCaptureWriter::Failed, this, [this] { UpdateAirModelOnAir(); });
    UpdateAirModelOnAir();
}

void TfrmMain::mnuReceptionClick(QAction* sender) { SetThroughTheAir(sender == mnuThroughTheAir); }

void TfrmMain::mnuBlockErrorRateClick()
{
    const std::optional<int> percent =
        askFor<int>(QStringLiteral("Block Error Rate"), QStringLiteral("Blocks received in error, in % (0 to 50):"),
                    QStringLiteral("Give a whole number from 0 to 50:"), QString::number(AirModelMain->ErrorRate()),
                    &AirSettings::ReadErrorRate);
    if (percent)
        SetBlockErrorRate(*percent);
}

void TfrmMain::mnuBlockErrorSeedClick()
{
    const std::optional<quint32> seed = askFor<quint32>(QStringLiteral("Block Error Seed"),
                                                        QStringLiteral("Seed of the block errors (0 to 4294967295):"),
                                                        QStringLiteral("Give a whole number from 0 to 4294967295:"),
                                                        QString::number(AirModelMain->Seed()), &AirSettings::ReadSeed);
    if (seed)
        SetBlockErrorSeed(*seed);
}

void TfrmMain::mnuGroupSequenceClick()
{
    const std::optional<TGroupSequence> sequence = askFor<TGroupSequence>(
        QStringLiteral("Group Sequence"), QStringLiteral("Group types in turn (0A, 2A; 4A each minute):"),
        QStringLiteral("Only 0A, 2A and 4A, and at least one 0A:"), GroupSequenceText(AirModelMain->Sequence()),
        &ReadGroupSequence);
    if (sequence)
        SetGroupSequence(*sequence);
}
