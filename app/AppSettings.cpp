// The "Application" section of the settings file.
#include "air/AirModel.h"
#include "air/AirSettings.h"
#include "app/WindowPlacement.h"
#include "app/rdsMain.h"
#include "display/MMLedLabel.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Cp1252.h"
#include "platform/base/IniFile.h"
#include "platform/widgets/AdTerminal.h"
#include "platform/widgets/SkinData.h"
#include "rds/ProgrammeType.h"
#include "rds/RdsText.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {

const QString kSection = QStringLiteral("Application");
const QString kScrollBackKey = QStringLiteral("TerminalScrollBack");
const QString kTimesKey = QStringLiteral("TerminalTimes");
const QString kEscapedKey = QStringLiteral("TerminalEscaped");
const QString kStatusLineKey = QStringLiteral("StatusLine");

// The receiver's choices for RDS groups are kept as words. A file gets
// them only once a choice differs from the default or the file has them
// already, so a user who never picks one keeps the file the program has
// always written.
const QString kTextRuleKey = QStringLiteral("Receiver Text Rule");
const QString kWhole = QStringLiteral("whole");
const QString kAsReceived = QStringLiteral("as received");
const QString kPtyNamesKey = QStringLiteral("PTY Names");
const QString kRds = QStringLiteral("RDS");
const QString kRbds = QStringLiteral("RBDS");

bool sameWord(const QString& a, const QString& b) { return a.trimmed().compare(b, Qt::CaseInsensitive) == 0; }

// Full monitor rectangles (not work areas), in the system's order.
QList<QRect> Monitors()
{
    QList<QRect> monitors;
    for (const QScreen* screen : QGuiApplication::screens())
        monitors << screen->geometry();
    return monitors;
}

// The frequency label holds Windows-1252 bytes. The settings file reads and
// writes them as the same characters, so they come back unchanged.
QString FromCaption(const QByteArray& caption) { return Cp1252::ToUnicode(caption); }
QByteArray ToCaption(const QString& text) { return Cp1252::FromUnicode(text); }

} // namespace

void TfrmMain::LoadAppSettings()
{
    const TIniFile ini(SettingsFilePath());

    mmLabelRT->SetScrollSpeed(ini.ReadInteger(kSection, QStringLiteral("Scroll Speed"), 1000));
    mmLabelPS->SetScrollSpeed(mmLabelRT->ScrollSpeed());

    mmLabelPS->SetAutoScroll(ini.ReadBool(kSection, QStringLiteral("Dynamic PS"), false));
    mnuScrollingPS->setChecked(mmLabelPS->AutoScroll());

    mmLabelRT->setVisible(ini.ReadBool(kSection, QStringLiteral("ShowRadioText"), true));
    mnuShowRadioText->setChecked(!mmLabelRT->isHidden());

    mnuAutoOpenCOMPort->setChecked(ini.ReadBool(kSection, QStringLiteral("AutoOpenComPort"), false));

    mmLabelFreq->SetCaption(
        ToCaption(ini.ReadString(kSection, QStringLiteral("StnFreq"), FromCaption(mmLabelFreq->Caption()))));

    // A key counts as present whatever its value, so presence is judged on
    // the key names rather than on what reading them gives.
    const QStringList keys = ini.ReadSection(kSection);
    const auto present = [&](const QString& key) { return keys.contains(key, Qt::CaseInsensitive); };
    const int monitorNum =
        present(QStringLiteral("MonitorNum")) ? ini.ReadInteger(kSection, QStringLiteral("MonitorNum"), 0) : 0;
    const QRect frame = ShownFrameRect();
    std::optional<QPoint> offset;
    if (present(QStringLiteral("Left"))) {
        const int left = ini.ReadInteger(kSection, QStringLiteral("Left"), frame.left());
        offset = QPoint(left, ini.ReadInteger(kSection, QStringLiteral("Top"), frame.top()));
    }
    const QPoint place = WindowPlacement::RestoredPosition(Monitors(), frame, monitorNum, offset);
    MoveFrameTo(place.x(), place.y());

    if (ini.ReadBool(kSection, QStringLiteral("ShowTerminal"), true)) {
        MarkTerminalShown(true);
    } else {
        SetHeight(MinHeight);
        MarkTerminalShown(false);
    }

    // The skinned menu bar is taller than the plain one: a window centred
    // before the look changed stays centred on the height it is shown with.
    const int plainHeight = ShownFrameRect().height();
    SetSkinned(ini.ReadBool(kSection, QStringLiteral("Skinned"), true));
    if (!offset)
        MoveFrameTo(place.x(), place.y() - (ShownFrameRect().height() - plainHeight) / 2);

    AdTerminalMain->SetScrollBack(ini.ReadInteger(kSection, kScrollBackKey, TTerminalBuffer::DefaultCapacity));
    AdTerminalMain->SetShowTimes(ini.ReadBool(kSection, kTimesKey, false));
    AdTerminalMain->SetEscaped(ini.ReadBool(kSection, kEscapedKey, false));
    SetStatusLineShown(ini.ReadBool(kSection, kStatusLineKey, false));
    // Any other word is the default.
    SetReceiverTextRule(sameWord(ini.ReadString(kSection, kTextRuleKey, kWhole), kAsReceived) ? TDisplayRule::AsReceived
                                                                                              : TDisplayRule::Whole);
    SetPtyNames(sameWord(ini.ReadString(kSection, kPtyNamesKey, kRds), kRbds) ? TPtyTable::Rbds : TPtyTable::Rds);

    const TAirSettings air = AirSettings::Load(ini, kSection);
    SetBlockErrorRate(air.ErrorPercent);
    SetBlockErrorSeed(air.Seed);
    SetGroupSequence(air.Sequence);
    SetThroughTheAir(air.ThroughTheAir);
}

void TfrmMain::SaveAppSettings()
{
    TIniFile ini(SettingsFilePath());
    ini.WriteBool(kSection, QStringLiteral("Dynamic PS"), mmLabelPS->AutoScroll());
    ini.WriteInteger(kSection, QStringLiteral("Scroll Speed"), mmLabelRT->ScrollSpeed());
    ini.WriteBool(kSection, QStringLiteral("ShowRadioText"), !mmLabelRT->isHidden());

    const QList<QRect> monitors = Monitors();
    const QRect frame = FrameRect();
    const int monitorNum = WindowPlacement::MonitorHolding(monitors, frame);
    const QPoint offset = monitors.isEmpty() ? frame.topLeft() : WindowPlacement::OffsetOn(monitors[monitorNum], frame);
    ini.WriteInteger(kSection, QStringLiteral("MonitorNum"), monitorNum);
    ini.WriteInteger(kSection, QStringLiteral("Top"), offset.y());
    ini.WriteInteger(kSection, QStringLiteral("Left"), offset.x());

    ini.WriteBool(kSection, QStringLiteral("ShowTerminal"), TerminalShown());
    ini.WriteBool(kSection, QStringLiteral("AutoOpenComPort"), mnuAutoOpenCOMPort->isChecked());
    ini.WriteBool(kSection, QStringLiteral("Skinned"), SkinDataMain->Active());
    ini.WriteString(kSection, QStringLiteral("StnFreq"), FromCaption(mmLabelFreq->Caption()));

    // The terminal's views, the status line and the receiver's choices came
    // later: a file that never had them changed gets none of their keys.
    const QStringList keys = ini.ReadSection(kSection);
    const auto changed = [&](const QString& key, bool isDefault) {
        return !isDefault || keys.contains(key, Qt::CaseInsensitive);
    };
    const int scrollBack = AdTerminalMain->ScrollBack();
    if (changed(kScrollBackKey, scrollBack == TTerminalBuffer::DefaultCapacity))
        ini.WriteInteger(kSection, kScrollBackKey, scrollBack);
    if (changed(kTimesKey, !AdTerminalMain->ShowTimes()))
        ini.WriteBool(kSection, kTimesKey, AdTerminalMain->ShowTimes());
    if (changed(kEscapedKey, !AdTerminalMain->Escaped()))
        ini.WriteBool(kSection, kEscapedKey, AdTerminalMain->Escaped());
    if (changed(kStatusLineKey, !mnuStatusLine->isChecked()))
        ini.WriteBool(kSection, kStatusLineKey, mnuStatusLine->isChecked());
    const bool whole = mnuTextWhole->isChecked();
    if (changed(kTextRuleKey, whole))
        ini.WriteString(kSection, kTextRuleKey, whole ? kWhole : kAsReceived);
    const bool rds = mnuPtyRds->isChecked();
    if (changed(kPtyNamesKey, rds))
        ini.WriteString(kSection, kPtyNamesKey, rds ? kRds : kRbds);

    AirSettings::Save(
        ini, kSection,
        {ThroughTheAir(), int(AirModelMain->ErrorRate()), AirModelMain->Seed(), AirModelMain->Sequence()});
}
