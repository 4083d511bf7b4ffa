// The encoder's model against the decoder, on a stepped clock: every PS and
// RadioText reaches the radio as sent, with and without blocks in error;
// how long a new name and a full RadioText take at the RDS rate; a PS that
// changes faster than its segments arrive, under both display rules; the
// reception's losses, the same for the same seed; the group lines written
// for a groups port.
#include "rds/OnAir.h"

#include <QtTest>

#include <bit>
#include <set>

using namespace OnAir;

namespace {

const QByteArray k64 = "Sixty-four characters of RadioText fill all sixteen segments ok.";

} // namespace

class TestThroughTheAir : public QObject {
    Q_OBJECT
private slots:
    // What the radio shows for what the encoder was told: the PS padded or
    // cut to 8, the RadioText cut to 64 and shown without trailing blanks,
    // characters beyond ASCII as the RDS character set carries them. With
    // blocks in error a text takes longer but comes whole in the end.
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("ps");
        QTest::addColumn<QByteArray>("rt");
        QTest::addColumn<QString>("shownPs");
        QTest::addColumn<QString>("shownRt");
        QTest::addColumn<double>("errorPercent");
        const struct {
            const char* name;
            QByteArray ps, rt;
            QString shownPs, shownRt;
        } texts[] = {
            {"plain", "PS=RADIO 7", "TEXT=Now playing: Silbermond - Das Leichteste der Welt", "RADIO 7 ",
             "Now playing: Silbermond - Das Leichteste der Welt"},
            {"full lengths", "DPS=12345678", "RT1=" + k64, "12345678", QString::fromLatin1(k64)},
            {"cut", "PS=LONGER NAME", "SONGTITLE=" + k64 + " and more", "LONGER N", QString::fromLatin1(k64)},
            {"empty", "PS=", "TEXT=", "        ", ""},
            {"blanks at the ends", "PS= ON AIR", "RT=8,0,  Traffic news   ", " ON AIR ", "  Traffic news"},
            {"beyond ASCII",
             "PS=K\xE4lla \x7F"
             "5",
             "TEXT=Caf\x83 cr\x84me \xB1"
             "2\x93 \xDF\xDC\x92 $",
             QStringView(u"K\u00E4lla \u20AC5").toString(),
             QStringView(u"Caf\u00E9 cr\u00E8me \u00B12\u00B0 \u00DF\u00DC\u00A3 $").toString()},
            {"what the table lacks", "PS=a^b~c`d", "TEXT=\x01level \x97", "a b c d ", " level"},
        };
        for (double percent : {0.0, 10.0, 30.0})
            for (const auto& t : texts)
                QTest::addRow("%s, %g %% of blocks in error", t.name, percent)
                    << t.ps << t.rt << t.shownPs << t.shownRt << percent;
    }
    void roundTrip()
    {
        QFETCH(QByteArray, ps);
        QFETCH(QByteArray, rt);
        QFETCH(QString, shownPs);
        QFETCH(QString, shownRt);
        QFETCH(double, errorPercent);
        TOnAir air(TDisplayRule::Whole, {}, errorPercent, 20);
        air.Start();
        air.Tell({"PI=D318", ps, rt});
        const bool shown = air.RunUntil(
            [&] { return air.Radio.Ps() == shownPs && air.Radio.Rt() == shownRt && air.Radio.RtFlag().has_value(); },
            5min);
        QVERIFY2(shown, qPrintable(QStringLiteral("PS \"%1\", RT \"%2\"").arg(air.Radio.Ps(), air.Radio.Rt())));
        if (errorPercent == 0) // one pass of the 2A groups, sixteen at most
            QVERIFY(air.Encoder.GroupsSent() <= 32);
        // And it stays: nothing else is ever shown.
        air.Run(1min);
        QCOMPARE(air.Radio.Ps(), shownPs);
        QCOMPARE(air.Radio.Rt(), shownRt);
    }

    // The commands reach the radio in every group they belong in.
    void commandsReachTheRadio()
    {
        TOnAir air(TDisplayRule::Whole, {}, 10, 7);
        air.Start();
        air.Tell({"PI=D3C2", "PTY=10", "TP=1", "TA=1", "MS=0", "PS=NEWS"});
        air.Run(10s);
        QCOMPARE(air.Radio.Pi(), std::optional<quint16>(0xD3C2));
        QCOMPARE(air.Radio.Pty(), 10);
        QVERIFY(air.Radio.TrafficProgramme());
        QVERIFY(air.Radio.TrafficAnnouncement());
        QVERIFY(!air.Radio.Music());
        QVERIFY(air.Radio.Stereo());
        QVERIFY(!air.Radio.AlternativeFrequencies()); // E0 CD: no AF
        air.Tell({"TA=0", "MS=1", "PTY=1"});
        air.Run(10s);
        QVERIFY(!air.Radio.TrafficAnnouncement());
        QVERIFY(air.Radio.Music());
        QCOMPARE(air.Radio.Pty(), 1);
        // A new PI is a new station: the radio starts over, and the name
        // comes again after four PS groups.
        air.Tell("PI=D318");
        QVERIFY(air.RunUntil([&] { return air.Radio.Pi() == std::optional<quint16>(0xD318); }, 10s));
        QCOMPARE(air.Radio.Ps(), QString());
        QVERIFY(air.RunUntil([&] { return air.Radio.Ps() == "NEWS    "; }, 30s));
    }

    // A new name on a fresh radio is whole after its four PS groups: with
    // 0A and 2A taking turns, at the end of group 6 (613 ms); with no
    // RadioText every place sends 0A, at the end of group 3 (350 ms). A
    // RadioText of 64 characters is whole after sixteen 2A groups, at the
    // end of group 31 (2.80 s); one of five after its two.
    void timing_data()
    {
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QString>("ps");
        QTest::addColumn<QString>("rt");
        QTest::addColumn<int>("lastGroup");
        QTest::newRow("PS, 0A and 2A taking turns")
            << QByteArrayList{"TEXT=" + k64, "PS=RADIO 7"} << "RADIO 7 " << QString() << 6;
        QTest::newRow("PS, no RadioText: 0A only") << QByteArrayList{"PS=RADIO 7"} << "RADIO 7 " << QString() << 3;
        QTest::newRow("RadioText of 64") << QByteArrayList{"TEXT=" + k64} << QString() << QString::fromLatin1(k64)
                                         << 31;
        QTest::newRow("RadioText of 5") << QByteArrayList{"TEXT=Hello"} << QString() << "Hello" << 3;
    }
    void timing()
    {
        QFETCH(QByteArrayList, lines);
        QFETCH(QString, ps);
        QFETCH(QString, rt);
        QFETCH(int, lastGroup);
        TOnAir air;
        for (const QByteArray& line : lines)
            air.Tell(line);
        air.Start();
        auto whole = [&] { return (ps.isNull() || air.Radio.Ps() == ps) && (rt.isNull() || air.Radio.Rt() == rt); };
        air.RunTo(kStart + DueAfter(quint64(lastGroup)) - 1ns);
        QVERIFY(!whole());
        air.RunTo(kStart + DueAfter(quint64(lastGroup)));
        QVERIFY(whole());
        QCOMPARE(air.Encoder.GroupsSent(), quint64(lastGroup + 1));
    }

    // A name that changes on a radio already showing one: its four new
    // segments are all there after four PS groups. "As received" shows it
    // then; "whole" shows the old name until every segment has come again
    // after the last that changed (the decoder's rule), and never a mix.
    void changedName()
    {
        for (TDisplayRule rule : {TDisplayRule::AsReceived, TDisplayRule::Whole}) {
            TOnAir air(rule, *ReadGroupSequence(u"0A 2A"));
            air.Tell({"TEXT=Hello", "PS=OLD NAME"});
            air.Start();
            air.RunTo(kStart + 5s);
            QCOMPARE(air.Radio.Ps(), "OLD NAME");
            air.Tell("PS=NEW SHOW");
            const Clock::time_point changed = air.Now;
            const quint64 before = air.Encoder.GroupsSent();
            bool mixed = false;
            QVERIFY(air.RunUntil(
                [&] {
                    mixed = mixed || (air.Radio.Ps() != "OLD NAME" && air.Radio.Ps() != "NEW SHOW");
                    return air.Radio.Ps() == "NEW SHOW";
                },
                10s));
            QCOMPARE(mixed, rule == TDisplayRule::AsReceived);
            const quint64 groups = air.Encoder.GroupsSent() - before;
            if (rule == TDisplayRule::AsReceived)
                QCOMPARE(groups, quint64(8)); // four 0A among eight groups
            else
                QVERIFY(groups > 8 && groups <= 14); // up to seven 0A
            QVERIFY(air.Now - changed <= TRdsEncoder::GroupsDuration(14));
        }
    }

    // A dynamic PS: a name every 0.3 s, while its segments come every
    // 175 ms. "As received" shows names that were never sent, as older
    // radios do; "whole" shows only names that were sent, however long it
    // keeps one, and shows the last once it stays.
    void dynamicPs_data()
    {
        QTest::addColumn<double>("errorPercent");
        QTest::newRow("clean signal") << 0.0;
        QTest::newRow("weak signal, 20 % of blocks in error") << 20.0;
    }
    void dynamicPs()
    {
        QFETCH(double, errorPercent);
        const QStringList names = {"WELCOME ", " TO THE ", "MORNING ", "  SHOW  ", "WITH    ", "ANNA    "};
        const QString stable = "RADIO 7 ";
        for (TDisplayRule rule : {TDisplayRule::AsReceived, TDisplayRule::Whole}) {
            TOnAir air(rule, {}, errorPercent, 3);
            air.Tell({"TEXT=Breakfast with Anna", "PS=" + stable.toLatin1()});
            air.Start();
            QVERIFY(air.RunUntil([&] { return air.Radio.Ps() == stable; }, 1min));
            std::set<QString> shown;
            for (int round = 0; round < 10; ++round)
                for (const QString& name : names) {
                    air.Tell("PS=" + name.toLatin1());
                    const Clock::time_point next = air.Now + 300ms;
                    while (air.Encoder.NextDue() <= next) {
                        air.RunTo(air.Encoder.NextDue());
                        shown.insert(air.Radio.Ps());
                    }
                    air.RunTo(next);
                }
            std::set<QString> sent(names.begin(), names.end());
            sent.insert(stable);
            std::vector<QString> mixed;
            std::copy_if(shown.begin(), shown.end(), std::back_inserter(mixed),
                         [&](const QString& s) { return !sent.count(s); });
            if (rule == TDisplayRule::AsReceived) {
                QVERIFY2(!mixed.empty(), "an older radio shows a mix of two names");
            } else {
                QVERIFY2(mixed.empty(), qPrintable(mixed.empty() ? QString() : mixed.front()));
                // The last name, once it stays, is shown.
                QVERIFY(air.RunUntil([&] { return air.Radio.Ps() == names.back(); }, 1min));
            }
        }
    }

    // The same seed loses the same blocks, on every machine: the first
    // groups of a station at 25 % for seed 20, as this model sent them when
    // it was written. A higher rate with the same seed loses those blocks
    // and more.
    void reproducibleLosses()
    {
        TOnAir air(TDisplayRule::Whole, {}, 25, 20);
        air.KeepLines = true;
        air.Tell({"PI=D318", "PS=RADIO 7", "TEXT=Hi"});
        air.Start();
        air.RunTo(kStart + DueAfter(11));
        QCOMPARE(QString::fromLatin1(air.Lines),
                 QStringLiteral("D318 0008 E0CD 5241\n"
                                "D318 2000 4869 0D20\n"
                                "---- 0009 E0CD 4449\n"
                                "D318 2000 4869 ----\n"
                                "D318 000A ---- 4F20\n"
                                "D318 2000 4869 0D20\n"
                                "D318 000F E0CD 3720\n"
                                "D318 2000 ---- 0D20\n"
                                "---- ---- E0CD 5241\n"
                                "---- 2000 4869 0D20\n"
                                "D318 0009 E0CD 4449\n"
                                "D318 2000 ---- ----\n"));

        TRdsReception mild(5, 99), harsh(40, 99);
        int lostMild = 0, lostHarsh = 0;
        const TRdsGroup group = MakeGroup(0xD318, 0x0008, 0xE0CD, 0x5241);
        for (int i = 0; i < 10000; ++i) {
            const quint8 a = mild.Receive(group).Received, b = harsh.Receive(group).Received;
            QCOMPARE(quint8(a & b), b); // what the harsh one kept, the mild one kept
            lostMild += 4 - std::popcount(a);
            lostHarsh += 4 - std::popcount(b);
        }
        QVERIFY2(lostMild > 1900 && lostMild < 2100, qPrintable(QString::number(lostMild)));      // 5 % of 40,000
        QVERIFY2(lostHarsh > 15700 && lostHarsh < 16300, qPrintable(QString::number(lostHarsh))); // 40 %
    }

    void errorRateBounds_data()
    {
        QTest::addColumn<double>("asked");
        QTest::addColumn<double>("held");
        QTest::newRow("none") << 0.0 << 0.0;
        QTest::newRow("half") << 50.0 << 50.0;
        QTest::newRow("more than half") << 80.0 << 50.0;
        QTest::newRow("negative") << -3.0 << 0.0;
        QTest::newRow("not a number") << qQNaN() << 0.0;
    }
    void errorRateBounds()
    {
        QFETCH(double, asked);
        QFETCH(double, held);
        TRdsReception reception(asked);
        QCOMPARE(reception.ErrorRate(), held);
        const TRdsGroup group = MakeGroup(1, 2, 3, 4);
        int lost = 0;
        for (int i = 0; i < 1000; ++i)
            lost += 4 - std::popcount(reception.Receive(group).Received);
        if (held == 0)
            QCOMPARE(lost, 0);
        else
            QVERIFY(lost > 1800 && lost < 2200);
    }

    void reseedStartsOver()
    {
        TRdsReception reception(30, 5);
        const TRdsGroup group = MakeGroup(1, 2, 3, 4);
        std::vector<quint8> first;
        for (int i = 0; i < 50; ++i)
            first.push_back(reception.Receive(group).Received);
        reception.Reseed(5);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(reception.Receive(group).Received, first[size_t(i)]);
        QCOMPARE(reception.Seed(), quint32(5));
        // A lost block is all zero, as a group line's "----" reads back.
        for (int i = 0; i < 50; ++i) {
            const TRdsGroup received = reception.Receive(group);
            for (int block = 0; block < 4; ++block)
                if (!received.Has(TRdsGroup::TBlock(block)))
                    QCOMPARE(received.Blocks[size_t(block)], quint16(0));
        }
    }

    // The group lines, as a --groups-out file would hold them, read by a
    // groups port's splitter and reader into a second radio: the same
    // texts as the radio that took the groups directly.
    void groupLinesGiveTheSameTexts()
    {
        TOnAir air(TDisplayRule::Whole, {}, 15, 11);
        air.KeepLines = true;
        air.Start(Wall(2024, 3, 15, 12, 59, 30, 0, 3600));
        air.Tell({"PI=D318", "PTY=10", "TP=1", "PS=RADIO 7", "TEXT=Now playing: Silbermond"});
        air.Run(40s);
        air.Tell({"PS=NEWS", "TEXT=The news at one", "TA=1"});
        air.Run(3min); // three clock times: a lost one is no test

        TGroupLineSplitter splitter;
        TRdsDecoder second;
        Clock::time_point now = kStart;
        int lines = 0;
        splitter.Feed(air.Lines.constData(), air.Lines.size(), [&](QByteArrayView line) {
            const TGroupLine read = ReadGroupLine(line);
            QCOMPARE(read.Kind, TGroupLine::TKind::Group);
            now = kStart + DueAfter(quint64(lines++));
            second.Feed(read.Group, now);
        });
        QCOMPARE(quint64(lines), air.Encoder.GroupsSent());
        QCOMPARE(second.Ps(), air.Radio.Ps());
        QCOMPARE(second.Rt(), air.Radio.Rt());
        QCOMPARE(second.Ps(), "NEWS    ");
        QCOMPARE(second.Rt(), "The news at one");
        QVERIFY(second.TrafficAnnouncement());
        QCOMPARE(second.ClockTime(), air.Radio.ClockTime());
        QVERIFY(second.ClockTime());
    }
};

QTEST_GUILESS_MAIN(TestThroughTheAir)
#include "test_throughtheair.moc"
