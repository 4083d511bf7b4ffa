// The receiver of RDS groups behind the front panel: what it shows of the
// decoder (the strip's rows, the indicators), the two clocks it runs by
// itself, and the window with a groups port on a real pseudo-terminal:
// the LED fields, the lit indicators, the strip, the menu choices, and the
// panel put back as it always looked once a commands port takes over.
#include "rds/GroupBuilder.h"
#include "support/SerialTestKit.h"
#include "support/TestHooks.h"

#include "app/FrontPanel.h"
#include "app/RdsReceiver.h"
#include "app/ReceiverStrip.h"
#include "app/rdsMain.h"
#include "display/MMLedLabel.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/widgets/AdTerminal.h"
#include "rds/GroupLine.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include <vector>

namespace {
using namespace std::chrono_literals;
using Clock = TRdsReceiver::Clock;

constexpr quint16 kPi = 0xD318;
constexpr int kPort = 47;
constexpr int kMjd = 61387; // 2026-12-13

// The groups of a station with everything the panel shows: PS "RADIO 7 "
// (TP, TA, stereo, AF in 0A), PTY 10, an RT whose artist and title RT+
// tags, clock time 12:34 UTC at +1 h, and other networks.
std::vector<TRdsGroup> station()
{
    using namespace Groups;
    std::vector<TRdsGroup> groups = Rt(kPi, QStringLiteral("Now: Adele - Hello"));
    groups.push_back(OdaAnnouncement(kPi, 22));
    groups.push_back(RtPlusTags(kPi, 22, false, true, {4, 5, 5}, {1, 13, 5}));
    groups.push_back(ClockTime(kPi, kMjd, 12, 34, 2));
    groups.push_back(Eon(kPi, 0xD3C2));
    // Last, as every group carries TP and PTY (the builder's others say 0).
    const TFlags flags{true, 10};
    const QString ps = QStringLiteral("RADIO 7 ");
    for (int segment = 0; segment < 4; ++segment)
        groups.push_back(PsSegment(kPi, segment, ps.mid(segment * 2, 2), true, true, segment == 3, flags, false,
                                   0xE205)); // two AFs follow, the first 88.0 MHz
    return groups;
}

QByteArray linesOf(const std::vector<TRdsGroup>& groups, const char* end = "\n")
{
    QByteArray bytes;
    for (const TRdsGroup& g : groups)
        bytes += FormatGroupLine(g) + end;
    return bytes;
}

// A steady clock the test moves.
struct TSteppedClock {
    Clock::time_point now = Clock::time_point(1h);
    TRdsReceiver::TNow Get()
    {
        return [this] { return now; };
    }
};

// The terminal's screen rows, trailing blanks dropped.
QStringList screen(const TfrmMain& w)
{
    QStringList rows;
    const TTerminalBuffer& b = w.AdTerminalMain->Buffer();
    for (int r = 0; r < TTerminalBuffer::ScreenRows; ++r)
        rows << TAdTerminal::RowText(b.ScreenRow(r)).trimmed();
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

// A window with port 47 mapped to a Devices value.
struct TWindowRig {
    TSerialTestSetup setup;
    TPtyPair pty;
    QStringList errors;
    TScopedHook sink = Hooks::ErrorSink([this](const QString& m) { errors << m; });
    TfrmMain window;

    explicit TWindowRig(const QString& prefix = QStringLiteral("groups:"))
    {
        setup.Map(kPort, prefix + pty.SlavePath());
        window.ApdComPortMain->SetComNumber(kPort);
    }
};

const TPanelIndicators kAllLit{true, true, true, true, true, true};
} // namespace

class TestReceiver : public QObject {
    Q_OBJECT
private slots:
    // ---- the receiver, without a window

    void stripRowsTellWhatTheLedsCannot()
    {
        TRdsReceiver receiver;
        TSteppedClock clock;
        receiver.SetClock(clock.Get());
        QCOMPARE(receiver.StripRows(), (QStringList{"PI ----   PTY --   CT --:--", R"(PS ""   RT "")", QString()}));
        for (const TRdsGroup& g : station())
            receiver.FeedGroup(g);
        QCOMPARE(receiver.StripRows(),
                 (QStringList{"PI D318   PTY Pop music   CT 13:34", R"(PS "RADIO 7 "   RT "Now: Adele - Hello")",
                              "RT+ Artist: Adele   Title: Hello"}));
        QCOMPARE(receiver.Indicators(), kAllLit);
        QCOMPARE(receiver.SetPtyTable(TPtyTable::Rbds), unsigned(RdsChange::Pty));
        QCOMPARE(receiver.SetPtyTable(TPtyTable::Rbds), 0u);
        QVERIFY(receiver.StripRows().at(0).startsWith(QStringLiteral("PI D318   PTY Country   ")));
    }

    void stationRowNamesWhatItCan_data()
    {
        QTest::addColumn<int>("pty");
        QTest::addColumn<bool>("rbds");
        QTest::addColumn<QString>("row");
        QTest::newRow("RDS 4") << 4 << false << "PI D318   PTY Sport   CT --:--";
        QTest::newRow("RBDS 4") << 4 << true << "PI D318   PTY Talk   CT --:--";
        QTest::newRow("RBDS leaves 27 unassigned: its number") << 27 << true << "PI D318   PTY 27   CT --:--";
        QTest::newRow("RDS 0") << 0 << false << "PI D318   PTY No programme type   CT --:--";
    }
    void stationRowNamesWhatItCan()
    {
        QFETCH(int, pty);
        QFETCH(bool, rbds);
        QFETCH(QString, row);
        TRdsDecoder decoder;
        decoder.Feed(Groups::PsSegment(kPi, 0, QStringLiteral("AB"), false, true, false, {false, pty}), Clock::now());
        QCOMPARE(StripStationRow(decoder, rbds ? TPtyTable::Rbds : TPtyTable::Rds, Clock::now()), row);
    }

    void linesThatHoldNoGroupChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("title") << QByteArray("<hex data>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("comment") << QByteArray("; recorded off air");
        QTest::newRow("data stream") << QByteArray("#S1 3201 0408 E20D 2020");
        QTest::newRow("binary") << QByteArray("\0\xff\x01\x80 3201", 9);
        QTest::newRow("long junk") << QByteArray(5000, 'z');
        QTest::newRow("a command line") << QByteArray("PS=RADIO 7");
    }
    void linesThatHoldNoGroupChangeNothing()
    {
        QFETCH(QByteArray, line);
        TRdsReceiver receiver;
        QCOMPARE(receiver.FeedLine(line), 0u);
        QCOMPARE(receiver.Decoder().GroupsDecoded(), quint64(0));
        QCOMPARE(receiver.LampWaitMs(), -1);
        QCOMPARE(receiver.ClockWaitMs(), -1);
    }

    // One timer for the lamp, armed once and woken once per hold, however
    // many groups come in between.
    void theRdsLampGoesOutByTime()
    {
        TRdsReceiver receiver;
        TSteppedClock clock;
        receiver.SetClock(clock.Get());
        QSignalSpy changed(&receiver, &TRdsReceiver::TimeChanged);
        receiver.FeedLine(FormatGroupLine(Groups::PsSegment(kPi, 0, QStringLiteral("AB"))));
        QVERIFY(receiver.Indicators().Rds);
        QCOMPARE(receiver.LampWaitMs(), 2000);
        clock.now += 1500ms;
        receiver.FeedLine(FormatGroupLine(Groups::PsSegment(kPi, 1, QStringLiteral("CD"))));
        QCOMPARE(receiver.LampWaitMs(), 2000); // not re-armed at each group
        clock.now += 500ms;
        receiver.TimeMoved(); // woken while groups still come: re-armed to the new moment
        QCOMPARE(changed.size(), 0);
        QCOMPARE(receiver.LampWaitMs(), 1500);
        QVERIFY(receiver.Indicators().Rds);
        clock.now += 1500ms;
        receiver.TimeMoved();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toUInt(), unsigned(RdsChange::Decoding));
        QVERIFY(!receiver.Indicators().Rds);
        QCOMPARE(receiver.LampWaitMs(), -1);
    }

    void theClockShowsTheNextMinuteWhenItComes()
    {
        TRdsReceiver receiver;
        TSteppedClock clock;
        receiver.SetClock(clock.Get());
        QSignalSpy changed(&receiver, &TRdsReceiver::TimeChanged);
        clock.now += 0ms;
        receiver.FeedGroup(Groups::ClockTime(kPi, kMjd, 23, 59, -10)); // 18:59 at -5 h
        QVERIFY(receiver.StripRows().at(0).endsWith(QStringLiteral("CT 18:59")));
        QCOMPARE(receiver.ClockWaitMs(), 60000);
        clock.now += 20s;
        receiver.TimeMoved(); // a wake before its moment is no tick
        clock.now += 40s;
        receiver.TimeMoved();
        QVERIFY(changed.size() >= 1);
        QCOMPARE(changed.last().at(0).toUInt(), unsigned(RdsChange::ClockTime));
        QVERIFY(receiver.StripRows().at(0).endsWith(QStringLiteral("CT 19:00")));
        QCOMPARE(receiver.ClockWaitMs(), 60000);
        receiver.Reset();
        QCOMPARE(receiver.ClockWaitMs(), -1);
    }

    // ---- the window with a groups port

    void aGroupsPortShowsWhatARadioDecodes()
    {
        TWindowRig rig;
        TfrmMain& w = rig.window;
        w.mmLabelPS->SetCaption("OLD PS");
        w.OpenPort();
        QVERIFY2(rig.errors.isEmpty(), qPrintable(rig.errors.join(u'\n')));
        QVERIFY(w.ReceiverShown() && w.ReceiverStrip->isVisible() == w.isVisible());
        QCOMPARE(w.Image1->Indicators(), std::optional<TPanelIndicators>(TPanelIndicators{}));
        QCOMPARE(w.mmLabelPS->Caption(), QByteArray()); // a retune: nothing received yet

        rig.pty.Send("<hex data>\r\n" + linesOf(station()) + "#S2 0000 0000 0000 0000\n");
        QTRY_COMPARE(w.mmLabelRT->Caption(), QByteArray(" Now: Adele - Hello"));
        QCOMPARE(w.mmLabelPS->Caption(), QByteArray("RADIO 7 "));
        QCOMPARE(w.mmLabelRT->CurrentStep(), 0);
        QCOMPARE(w.Image1->Indicators(), std::optional<TPanelIndicators>(kAllLit));
        QCOMPARE(w.ReceiverStrip->Rows().at(2), QStringLiteral("RT+ Artist: Adele   Title: Hello"));
        QVERIFY(w.ReceiverStrip->Rows().at(0).startsWith(QStringLiteral("PI D318   PTY Pop music   CT ")));
        // Every line is echoed, groups and the rest alike.
        QTRY_VERIFY(screen(w).contains(QStringLiteral("#S2 0000 0000 0000 0000")));
        const QStringList rows = screen(w);
        QCOMPARE(rows.first(), QStringLiteral("<hex data>"));
        QCOMPARE(rows.at(1), QString::fromLatin1(FormatGroupLine(station().front())));

        // PTY names are the Edit menu's choice.
        w.mnuPtyRbds->trigger();
        QVERIFY(w.ReceiverStrip->Rows().at(0).startsWith(QStringLiteral("PI D318   PTY Country   CT ")));
        w.mnuPtyRds->trigger();

        // A new PI is a new station: everything is cleared, as on a retune.
        rig.pty.Send(linesOf({Groups::PsSegment(0xC201, 0, QStringLiteral("NE"))}));
        QTRY_COMPARE(w.ReceiverStrip->Rows().at(0), QStringLiteral("PI C201   PTY No programme type   CT --:--"));
        QCOMPARE(w.mmLabelPS->Caption(), QByteArray());
        QCOMPARE(w.mmLabelRT->Caption(), QByteArray(" "));
        QCOMPARE(w.Image1->Indicators(), std::optional<TPanelIndicators>(TPanelIndicators{false, true}));
        QVERIFY(rig.errors.isEmpty());
    }

    // "whole" waits for every segment; "as received" shows each at once.
    void theTextRuleIsAMenuChoice()
    {
        TWindowRig rig;
        TfrmMain& w = rig.window;
        w.OpenPort();
        QVERIFY(w.mnuTextWhole->isChecked());
        const std::vector<TRdsGroup> ps = Groups::Ps(kPi, QStringLiteral("ABCDEFGH"));
        rig.pty.Send(linesOf({ps[0], ps[1]}));
        QTRY_COMPARE(w.RdsReceiverMain->Decoder().GroupsDecoded(), quint64(2));
        QCOMPARE(w.mmLabelPS->Caption(), QByteArray());
        w.mnuTextAsReceived->trigger();
        QVERIFY(w.mnuTextAsReceived->isChecked() && !w.mnuTextWhole->isChecked());
        QCOMPARE(w.mmLabelPS->Caption(), QByteArray("ABCD    "));
        rig.pty.Send(linesOf({ps[2]}, "\r"));
        QTRY_COMPARE(w.mmLabelPS->Caption(), QByteArray("ABCDEF  "));
        w.mnuTextWhole->trigger();
        QCOMPARE(w.mmLabelPS->Caption(), QByteArray());
        rig.pty.Send(linesOf({ps[3]}, "\r\n"));
        QTRY_COMPARE(w.mmLabelPS->Caption(), QByteArray("ABCDEFGH"));
    }

    // The LED font draws what it has a glyph for; the strip shows all.
    void charactersBeyondTheFontAreBlankCellsButShownOnTheStrip()
    {
        TWindowRig rig;
        TfrmMain& w = rig.window;
        w.SetReceiverTextRule(TDisplayRule::AsReceived);
        w.OpenPort();
        // The font has é, not the currency sign ¤ nor É.
        rig.pty.Send(linesOf(
            {Groups::PsSegment(kPi, 0, QStringLiteral("é¤")), Groups::PsSegment(kPi, 1, QStringLiteral("ÉA"))}));
        QTRY_COMPARE(w.RdsReceiverMain->Decoder().GroupsDecoded(), quint64(2));
        QCOMPARE(w.ReceiverStrip->Rows().at(1).left(13), QStringLiteral("PS \"é¤ÉA    \""));
        const QByteArray caption = w.mmLabelPS->Caption();
        QCOMPARE(caption.size(), 8);
        QVERIFY(quint8(caption[0]) >= 127); // é has a glyph
        QCOMPARE(caption.mid(1), QByteArray("  A    "));
    }

    void junkAndFloodsHarmNothing()
    {
        TWindowRig rig;
        TfrmMain& w = rig.window;
        w.OpenPort();
        QByteArray junk;
        for (int i = 0; i < 200000; ++i)
            junk += char((i * 7919) % 251);
        rig.pty.Send(junk + "\n" + QByteArray(100000, 'A') + "\n" + linesOf(station()));
        QTRY_COMPARE(w.mmLabelPS->Caption(), QByteArray("RADIO 7 "));
        QVERIFY(rig.errors.isEmpty());
    }

    // Closed, the panel is the picture again; a commands port then shows
    // the panel exactly as it always looked.
    void aCommandsPortAfterwardsLooksAsBefore()
    {
        TfrmMain fresh;
        const QImage panel = fresh.Image1->grab().toImage();
        const QImage bottom = fresh.PanelBottom->grab().toImage();
        QCOMPARE(panel, TFrontPanel::Render(fresh.Image1->devicePixelRatioF()).convertToFormat(panel.format()));

        TWindowRig rig;
        TfrmMain& w = rig.window;
        w.OpenPort();
        rig.pty.Send(linesOf(station()));
        QTRY_COMPARE(w.Image1->Indicators(), std::optional<TPanelIndicators>(kAllLit));
        QVERIFY(w.Image1->grab().toImage() != panel);
        w.ClosePort();
        QVERIFY(!w.ReceiverShown());
        QCOMPARE(w.Image1->Indicators(), std::nullopt);
        QCOMPARE(w.mmLabelPS->Caption(), QByteArray("RADIO 7 ")); // the fields keep what they show

        rig.setup.Map(kPort, rig.pty.SlavePath());
        w.OpenPort();
        QCOMPARE(w.ApdComPortMain->Traffic(), TPortTraffic::Commands);
        rig.pty.Send("PS=COMMANDS\r");
        QTRY_COMPARE(w.mmLabelPS->Caption(), QByteArray("COMMANDS"));
        QVERIFY(!w.ReceiverShown());
        QCOMPARE(w.Image1->grab().toImage(), panel);
        w.ClosePort();
        QCOMPARE(w.PanelBottom->grab().toImage(), bottom);
    }

    // The receiver strip and the status line share the room right of the
    // lamps: while the strip shows, the status line steps aside, and the
    // user's choice stays as it was.
    void theStripTakesTheStatusLinesPlace()
    {
        TWindowRig rig;
        TfrmMain& w = rig.window;
        w.SetStatusLineShown(true);
        QVERIFY(!w.LabelStatus->isHidden());
        w.OpenPort();
        rig.pty.Send(linesOf(station()));
        QTRY_VERIFY(w.ReceiverShown());
        QVERIFY(w.LabelStatus->isHidden());
        QVERIFY(w.mnuStatusLine->isChecked());
        w.ClosePort();
        QVERIFY(!w.ReceiverShown());
        QVERIFY(!w.LabelStatus->isHidden());
        w.SetStatusLineShown(false);
        QVERIFY(w.LabelStatus->isHidden());
    }

    // The reception chosen from the Edit menu, as a user chooses it (Qt
    // checks the item before its handler runs): through the air the
    // receiver comes up and shows what it decodes of the model's groups;
    // back to "Ideal" it goes, and a line shows at once again.
    void theReceptionIsChosenFromTheMenu()
    {
        TWindowRig rig{QString()};
        TfrmMain& w = rig.window;
        w.OpenPort();
        w.mnuThroughTheAir->trigger();
        QVERIFY(w.ReceiverShown());
        QVERIFY(w.mnuThroughTheAir->isChecked() && !w.mnuIdeal->isChecked());
        rig.pty.Send("PS=ON AIR\r");
        QTRY_COMPARE(w.mmLabelPS->Caption(), QByteArray("ON AIR  "));
        QVERIFY(w.RdsReceiverMain->Decoder().GroupsDecoded() >= 4);

        w.mnuIdeal->trigger();
        QVERIFY(!w.ReceiverShown());
        QCOMPARE(w.Image1->Indicators(), std::nullopt);
        rig.pty.Send("PS=IDEAL\r");
        QTRY_COMPARE(w.mmLabelPS->Caption(), QByteArray("IDEAL"));
        w.ClosePort();
    }

    // A commands port never brings the receiver up, whatever its lines.
    void aCommandsPortNeverDecodes()
    {
        TWindowRig rig{QString()};
        TfrmMain& w = rig.window;
        w.OpenPort();
        rig.pty.Send(linesOf(station(), "\r"));
        QTRY_VERIFY(screen(w).size() >= int(station().size()));
        QVERIFY(!w.ReceiverShown());
        QCOMPARE(w.RdsReceiverMain->Decoder().GroupsDecoded(), quint64(0));
        QCOMPARE(w.Image1->Indicators(), std::nullopt);
    }
};

QTEST_MAIN(TestReceiver)
#include "test_receiver.moc"
