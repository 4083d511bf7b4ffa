// Short real off-air sequences, as logging decoders wrote them, through the
// line splitter, the line reader and the decoder, as a groups port feeds
// them. Sources:
//  - an RDS Spy log from the public collection github.com/walczakp/rds-spy-logs
//    (file "30 - Alès/F211 -   RTL    - 2020-02-25 - 18-16-56.spy"),
//    lines copied as they are;
//  - groups received off air that the public decoder redsea keeps as test
//    material (github.com/windytan/redsea, test/components-hex.cc), written
//    here as group lines; the station, country and date are redsea's.
#include "rds/GroupLine.h"
#include "rds/LedText.h"
#include "rds/RdsDecoder.h"

#include <QtTest>

namespace {

using namespace std::chrono_literals;

// A groups port's road for a log: bytes in chunks of a few bytes, cut into
// lines, each read, each group fed at the RDS rate.
struct TLog {
    explicit TLog(TDisplayRule rule = TDisplayRule::Whole) : Decoder(rule) { }

    // Feeds the log and returns the decoder's changes, or'ed.
    unsigned Play(const QByteArray& log, int chunk = 7)
    {
        unsigned changes = 0;
        for (qsizetype at = 0; at < log.size(); at += chunk)
            Splitter.Feed(log.constData() + at, std::min<qsizetype>(chunk, log.size() - at), [&](QByteArrayView line) {
                const TGroupLine read = ReadGroupLine(line);
                if (read.Kind == TGroupLine::TKind::NoGroup)
                    ++NoGroupLines;
                if (read.Kind != TGroupLine::TKind::Group)
                    return;
                Now += 88ms;
                changes |= Decoder.Feed(read.Group, Now);
            });
        return changes;
    }

    TGroupLineSplitter Splitter;
    TRdsDecoder Decoder;
    TRdsDecoder::Clock::time_point Now{};
    int NoGroupLines = 0;
};

} // namespace

class TestOffAir : public QObject {
    Q_OBJECT
private slots:
    // RTL, Alès (France), 2020-02-25 18:16, a weak signal: most groups lose
    // a block. The PS segments that arrive whole come in the order 0, 3, 2,
    // 1, several with their PI lost; the name is shown once the last one
    // is in.
    void psOutOfOrderThroughErrors()
    {
        const QByteArray head =
            "<recorder=\"RDS Spy\" date=\"2020-02-25\" time=\"18-16-56\" source=\"1\" name=\"\" location=\"\" "
            "notes=\"\">\n"
            "F211 ---- ---- ---- @2020/02/25 18:16:52.50\n"
            "F211 ---- ---- 5254 @2020/02/25 18:16:52.58\n"
            "---- ---- ---- ---- @2020/02/25 18:16:52.67\n"
            "F211 ---- ---- ---- @2020/02/25 18:16:52.76\n"
            "F211 ---- ---- 2020 @2020/02/25 18:16:52.84\n"
            "F211 0408 E6C5 2020 @2020/02/25 18:16:52.91\n"
            "---- ---- 1F25 5254 @2020/02/25 18:16:53.01\n"
            "---- ---- ---- ---- @2020/02/25 18:16:53.09\n"
            "---- ---- ---- ---- @2020/02/25 18:16:53.17\n"
            "---- 240F ---- ---- @2020/02/25 18:16:53.25\n"
            "F211 ---- ---- ---- @2020/02/25 18:16:53.34\n"
            "---- 0409 ---- ---- @2020/02/25 18:16:53.44\n"
            "---- ---- 8BC2 ---- @2020/02/25 18:16:53.52\n"
            "---- 040B C3CD 2020 @2020/02/25 18:16:53.60\n"
            "---- ---- 5254 ---- @2020/02/25 18:16:53.69\n"
            "---- ---- ---- 2020 @2020/02/25 18:16:53.80\n"
            "F211 0409 ---- ---- @2020/02/25 18:16:53.87\n"
            "---- ---- ---- 4C20 @2020/02/25 18:16:53.95\n"
            "F211 040B C3CD ---- @2020/02/25 18:16:54.04\n"
            "---- ---- 3165 ---- @2020/02/25 18:16:54.15\n"
            "F211 ---- ---- ---- @2020/02/25 18:16:54.22\n"
            "---- ---- ---- ---- @2020/02/25 18:16:54.30\n"
            "---- ---- ---- ---- @2020/02/25 18:16:54.39\n"
            "F211 ---- C3CD 2020 @2020/02/25 18:16:54.47\n"
            "---- 2412 ---- ---- @2020/02/25 18:16:54.55\n"
            "---- ---- ---- 2020 @2020/02/25 18:16:54.62\n"
            "F211 ---- ---- 5254 @2020/02/25 18:16:54.71\n"
            "F211 040E ---- 4C20 @2020/02/25 18:16:54.82\n"
            "---- 040B C3CD ---- @2020/02/25 18:16:54.90\n"
            "F211 ---- ---- ---- @2020/02/25 18:16:54.98\n"
            "---- ---- E6C5 2020 @2020/02/25 18:16:55.06\n";
        const QByteArray last = "F211 0409 1F25 5254 @2020/02/25 18:16:55.17\n";

        TLog log;
        log.Play(head);
        QCOMPARE(log.NoGroupLines, 1); // RDS Spy's header
        QCOMPARE(log.Decoder.Pi(), std::optional<quint16>(0xF211));
        QCOMPARE(log.Decoder.ReceivedPs(), "    L   ");
        QCOMPARE(log.Decoder.Ps(), QString());
        QVERIFY(log.Play(last) & RdsChange::Ps);
        QCOMPARE(log.Decoder.Ps(), "  RTL   ");
        QVERIFY(log.Decoder.TrafficProgramme());
        QVERIFY(!log.Decoder.TrafficAnnouncement());
        QVERIFY(log.Decoder.Music());
        QVERIFY(log.Decoder.AlternativeFrequencies());
        QCOMPARE(log.Decoder.Pty(), 0);
        // This station marks its sound mono and "artificial head".
        QCOMPARE(log.Decoder.DecoderIdentification(), quint8(0x2));
        QVERIFY(log.Decoder.Decoding(log.Now));

        // Shown as received, the name grows as its segments come.
        TLog older(TDisplayRule::AsReceived);
        older.Play(head);
        QCOMPARE(older.Decoder.Ps(), "    L   ");
        older.Play(last);
        QCOMPARE(older.Decoder.Ps(), "  RTL   ");
    }

    // JACK 96.9 (Canada), 2019-05-05: a RadioText ended by 0x0D (bytes
    // after it are not text); programme type 7, Adult hits in the RBDS table.
    void radioTextEndedByCarriageReturn()
    {
        TLog log;
        log.Play("C954 24F0 4A41 434B\n"
                 "C954 24F1 2039 362E\n");
        QCOMPARE(log.Decoder.Rt(), QString());
        log.Play("C954 24F2 390D 0000\n");
        QCOMPARE(log.Decoder.Rt(), "JACK 96.9");
        QCOMPARE(PtyName(log.Decoder.Pty(), TPtyTable::Rbds), "Adult hits");
    }

    // YLE Vega (Finland), 2016-09-15: "Vega Kväll", the ä as 0x91 of the
    // RDS character set; the text padded with blanks to 64 characters. The
    // LED field draws the ä with the font's umlaut glyph.
    void characterBeyondAscii()
    {
        TLog log;
        log.Play("6205 2440 5665 6761\n6205 2441 204B 7691\n6205 2442 6C6C 2020\n6205 2443 2020 2020\n"
                 "6205 2444 2020 2020\n6205 2445 2020 2020\n6205 2446 2020 2020\n6205 2447 2020 2020\n"
                 "6205 2448 2020 2020\n6205 2449 2020 2020\n6205 244A 2020 2020\n6205 244B 2020 2020\n"
                 "6205 244C 2020 2020\n6205 244D 2020 2020\n6205 244E 2020 2020\n6205 244F 2020 2020\n");
        QCOMPARE(log.Decoder.Rt(), QStringLiteral("Vega Kväll"));
        QCOMPARE(LedText(log.Decoder.Rt()), QByteArray("Vega Kv\x87ll"));
    }

    // YLE X3M (Finland), 2016-09-15: a PS from 0A with TA set, music off,
    // the stereo bit in segment 3, AF in block C; programme type Varied.
    void psWithItsFlags()
    {
        TLog log;
        log.Play("6204 0130 966B 594C\n6204 0131 93CD 4520\n6204 0132 E472 5833\n6204 0137 966B 4D20\n");
        QCOMPARE(log.Decoder.Ps(), "YLE X3M ");
        QVERIFY(log.Decoder.TrafficAnnouncement());
        QVERIFY(!log.Decoder.Music());
        QVERIFY(log.Decoder.Stereo());
        QVERIFY(log.Decoder.AlternativeFrequencies());
        QCOMPARE(PtyName(log.Decoder.Pty(), TPtyTable::Rds), "Varied");
    }

    // ANTENNE BAYERN (Germany), 2016-09-17: RT+ announced in 3A for 12A;
    // the tags mark artist and title inside the RadioText, which holds a
    // character beyond ASCII (ü, 0x99).
    void radioTextPlusTags()
    {
        TLog log;
        log.Play("D318 3558 0000 4BD7\n"
                 "D318 C558 8D20 0DCF\n"
                 "D318 2540 6A65 747A\nD318 2541 7420 6175\nD318 2542 6620 414E\nD318 2543 5445 4E4E\n"
                 "D318 2544 4520 4241\nD318 2545 5945 524E\nD318 2546 3A20 4368\nD318 2547 7269 7374\n"
                 "D318 2548 696E 6120\nD318 2549 5374 9972\nD318 254A 6D65 7220\nD318 254B 2D20 4569\n"
                 "D318 254C 6E20 5465\nD318 254D 696C 2076\nD318 254E 6F6E 206D\nD318 254F 6972 2020\n");
        QCOMPARE(log.Decoder.Rt(), QStringLiteral("jetzt auf ANTENNE BAYERN: Christina Stürmer - Ein Teil von mir"));
        QCOMPARE(log.Decoder.RtPlusGroupType(), std::optional<int>(24));
        QVERIFY(log.Decoder.ItemRunning());
        QCOMPARE(log.Decoder.ItemArtist(), QStringLiteral("Christina Stürmer"));
        QCOMPARE(log.Decoder.ItemTitle(), "Ein Teil von mir");
        QCOMPARE(PtyName(log.Decoder.Pty(), TPtyTable::Rds), "Pop music");
    }

    // Radio Grün-Weiß (Austria), 2021-07-18: a RadioText padded with
    // blanks to 64 characters, no 0x0D.
    void radioTextPaddedWithBlanks()
    {
        TLog log;
        log.Play("A959 2410 4641 4E43\nA959 2411 5920 2D20\nA959 2412 426F 6C65\nA959 2413 726F 2020\n"
                 "A959 2414 2020 2020\nA959 2415 2020 2020\nA959 2416 2020 2020\nA959 2417 2020 2020\n"
                 "A959 2418 2020 2020\nA959 2419 2020 2020\nA959 241A 2020 2020\nA959 241B 2020 2020\n"
                 "A959 241C 2020 2020\nA959 241D 2020 2020\nA959 241E 2020 2020\n");
        QCOMPARE(log.Decoder.Rt(), QString());
        log.Play("A959 241F 2020 2020\n");
        QCOMPARE(log.Decoder.Rt(), "FANCY - Bolero");
    }

    // Antenne Kärnten (Austria), 2021-07-26: a short RadioText sent in six
    // segments over and over, without 0x0D and without padding.
    void radioTextThatComesRound()
    {
        TLog log;
        const QByteArray cycle = "A540 2540 526F 6262\nA540 2541 6965 2057\nA540 2542 696C 6C69\n"
                                 "A540 2543 616D 7320\nA540 2544 2D20 4665\nA540 2545 656C 2020\n";
        log.Play(cycle);
        QCOMPARE(log.Decoder.Rt(), QString());
        log.Play(cycle.left(20));
        QCOMPARE(log.Decoder.Rt(), "Robbie Williams - Feel");
    }

    void clockTime_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("local");
        // BR-KLASSIK (Germany), 2017-04-04, summer time.
        QTest::newRow("BR-KLASSIK") << QByteArray("D314 41C1 C3EF 5AC4\n") << "2017-04-04T23:43:00+02:00";
        // 104.6RTL (Germany), 2018-11-01, winter time.
        QTest::newRow("104.6RTL") << QByteArray("D42A 4541 C86E D482\n") << "2018-11-01T14:18:00+01:00";
        // 98.5 KFOX (USA), 2020-08-19: a negative offset, the UTC day
        // already the next one.
        QTest::newRow("KFOX, west of UTC") << QByteArray("4569 40DD CD92 3BAE\n") << "2020-08-19T20:46:00-07:00";
        // A French station (PI F201), 2022-05-25, across local midnight and
        // then across UTC midnight (redsea's issue 83).
        QTest::newRow("F201, local midnight")
            << QByteArray("F201 441D D299 5EC4\nF201 441D D299 6004\n") << "2022-05-26T00:00:00+02:00";
        QTest::newRow("F201, UTC midnight")
            << QByteArray("F201 441D D299 7EC4\nF201 441D D29A 0004\n") << "2022-05-26T02:00:00+02:00";
    }
    void clockTime()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, local);
        TLog log;
        log.Play(lines);
        QVERIFY(log.Decoder.ClockTime());
        QCOMPARE(log.Decoder.ClockTime()->Local().toString(Qt::ISODate), local);
    }
};

QTEST_GUILESS_MAIN(TestOffAir)
#include "test_offair.moc"
