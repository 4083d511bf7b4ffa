// The encoder's model against the standard's group layout: the blocks of
// 0A, 2A and 4A for what the encoder was told, the segments in turn, the
// RadioText's flag and end, the clock time at each minute; the commands it
// takes and the sequences it can be given; text into the RDS character set.
#include "display/Interpreter.h"
#include "display/LedFont.h"
#include "rds/LedText.h"
#include "rds/OnAir.h"
#include "rds/RdsCharset.h"
#include "rds/RdsClock.h"
#include "rds/RdsEncoding.h"

#include <QtTest>

#include <optional>

using namespace OnAir;

Q_DECLARE_METATYPE(std::optional<TEncoderCommand>)
Q_DECLARE_METATYPE(std::optional<TGroupSequence>)

namespace {

// The first count groups of a station told the lines, started at half past
// noon.
std::vector<TRdsGroup> firstGroups(const QByteArrayList& lines, int count, TGroupSequence sequence = {})
{
    TOnAir air(TDisplayRule::Whole, std::move(sequence));
    for (const QByteArray& line : lines)
        air.Tell(line);
    air.Start();
    air.RunTo(kStart + DueAfter(quint64(count - 1)));
    return air.Sent;
}

const QByteArray k64 = "Sixty-four characters of RadioText fill all sixteen segments ok.";

} // namespace

class TestRdsEncoder : public QObject {
    Q_OBJECT
private slots:
    // Each row: what the encoder was told, which group of the stream (0A
    // and 2A taking turns), and its four blocks.
    void groupLayout_data()
    {
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("group");
        const QByteArrayList station = {"PI=D318", "PTY=10", "TP=1", "PS=RADIO 7"};
        // Block B of 0A: 0000 0 TP PTY(5) TA MS DI segment(2). With no
        // RadioText every group is a 0A.
        QTest::newRow("0A segment 0: TP, PTY 10, music, DI d3 (dynamic PTY) off")
            << station << 0 << "D318 0548 E0CD 5241";
        QTest::newRow("0A segment 1: DI d2 (compressed) off") << station << 1 << "D318 0549 E0CD 4449";
        QTest::newRow("0A segment 2: DI d1 (artificial head) off") << station << 2 << "D318 054A E0CD 4F20";
        QTest::newRow("0A segment 3: DI d0 stereo on, the name padded") << station << 3 << "D318 054F E0CD 3720";
        QTest::newRow("0A segments come round") << station << 4 << "D318 0548 E0CD 5241";
        QTest::newRow("0A with a RadioText: every other group")
            << station + QByteArrayList{"TEXT=Hi"} << 2 << "D318 0549 E0CD 4449";
        QTest::newRow("0A TA on, speech") << station + QByteArrayList{"TA=1", "MS=0"} << 0 << "D318 0550 E0CD 5241";
        QTest::newRow("0A TP off, PTY 31") << station + QByteArrayList{"TP=0", "PTY=31"} << 0 << "D318 03E8 E0CD 5241";
        QTest::newRow("power-on state: PI C201, PTY 0, TP 0, music, blank PS")
            << QByteArrayList{} << 0 << "C201 0008 E0CD 2020";
        QTest::newRow("no RadioText yet: its place sends the next 0A")
            << QByteArrayList{} << 1 << "C201 0009 E0CD 2020";
        QTest::newRow("PI in lower case") << QByteArrayList{"PI=d3c2"} << 0 << "D3C2 0008 E0CD 2020";
        QTest::newRow("PS cut after eight") << QByteArrayList{"PS=ABCDEFGHIJ"} << 3 << "C201 000F E0CD 4748";
        QTest::newRow("PS from the LED text: euro (127), a umlaut (228)")
            << QByteArrayList{"PS=\x7F\xE4"} << 0 << "C201 0008 E0CD A991";
        QTest::newRow("PS: the dollar is 0xAB, a control byte a blank")
            << QByteArrayList{"PS=$\t"} << 0 << "C201 0008 E0CD AB20";
        // Block B of 2A: 0010 0 TP PTY(5) flag segment(4).
        QTest::newRow("2A segment 0, flag A, the end code after the text")
            << station + QByteArrayList{"TEXT=Hi"} << 1 << "D318 2540 4869 0D20";
        QTest::newRow("2A a text of one segment comes round")
            << station + QByteArrayList{"TEXT=Hi"} << 3 << "D318 2540 4869 0D20";
        QTest::newRow("2A flag B for the second text")
            << station + QByteArrayList{"TEXT=Hi", "RT1=Ho"} << 1 << "D318 2550 486F 0D20";
        QTest::newRow("2A flag A again for the third")
            << station + QByteArrayList{"TEXT=Hi", "RT1=Ho", "SONGTITLE=Hu"} << 1 << "D318 2540 4875 0D20";
        QTest::newRow("2A the same text again keeps its flag")
            << station + QByteArrayList{"TEXT=Hi", "TEXT=Hi"} << 1 << "D318 2540 4869 0D20";
        QTest::newRow("2A segment 1 of a text of five")
            << station + QByteArrayList{"RT=8,0,Hello"} << 3 << "D318 2541 6F0D 2020";
        QTest::newRow("2A segment 15 of 64 characters, no end code")
            << station + QByteArrayList{"TEXT=" + k64} << 31 << "D318 254F 206F 6B2E";
        QTest::newRow("2A TA does not go in 2A")
            << station + QByteArrayList{"TEXT=Hi", "TA=1"} << 1 << "D318 2540 4869 0D20";
    }
    void groupLayout()
    {
        QFETCH(QByteArrayList, lines);
        QFETCH(int, index);
        QFETCH(QString, group);
        const std::vector<TRdsGroup> groups = firstGroups(lines, index + 1);
        QCOMPARE(int(groups.size()), index + 1);
        QCOMPARE(Line(groups[size_t(index)]), group);
    }

    // The stored RadioText: its end code right after the text, blanks to
    // the end of that segment, no end code when it fills all 64.
    void radioTextEnd_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("empty") << QByteArray() << QByteArray("\r   ");
        QTest::newRow("one") << QByteArray("A") << QByteArray("A\r  ");
        QTest::newRow("three: the end fills the segment") << QByteArray("ABC") << QByteArray("ABC\r");
        QTest::newRow("four: the end opens a segment") << QByteArray("ABCD") << QByteArray("ABCD\r   ");
        QTest::newRow("trailing blanks are text") << QByteArray("AB  ") << QByteArray("AB  \r   ");
        QTest::newRow("63") << k64.left(63) << k64.left(63) + '\r';
        QTest::newRow("64") << k64 << k64;
        QTest::newRow("70: cut after 64") << k64 + "123456" << k64;
    }
    void radioTextEnd()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, sent);
        TRdsEncoder encoder;
        QVERIFY(encoder.RtCodes().isEmpty());
        QVERIFY(encoder.SetRt(text));
        QCOMPARE(encoder.RtCodes(), sent);
    }

    // A new text toggles the flag and starts at segment 0; the same text
    // again changes nothing, a PS that repeats neither.
    void flagToggles()
    {
        TOnAir air;
        air.Start();
        air.Tell("TEXT=First text, two segs");
        QVERIFY(!air.Encoder.RtFlag());
        air.RunTo(kStart + DueAfter(5)); // segments 0, 1 and 2 went out
        air.Tell("TEXT=First text, two segs");
        QVERIFY(!air.Encoder.RtFlag());
        air.RunTo(kStart + DueAfter(7));
        QCOMPARE(air.Sent.back().Blocks[TRdsGroup::B] & 0x1F, 3); // went on: segment 3, flag A
        air.Tell("TEXT=Second");
        QVERIFY(air.Encoder.RtFlag());
        air.RunTo(kStart + DueAfter(9));
        QCOMPARE(air.Sent.back().Blocks[TRdsGroup::B] & 0x1F, 0x10); // flag B, segment 0
        QVERIFY(air.Encoder.SetRtText(u"Third"));
        QVERIFY(!air.Encoder.RtFlag());
        QVERIFY(!air.Encoder.SetRtText(u"Third"));
        QVERIFY(air.Encoder.SetPsText(u"NAME"));
        QVERIFY(!air.Encoder.SetPsText(u"NAME    ")); // padded, the same name
    }

    // A new PS takes the next PS segment in turn: the segments never start
    // over, so every one goes out however fast names change.
    void psSegmentsGoOnInTurn()
    {
        TOnAir air(TDisplayRule::Whole, *ReadGroupSequence(u"0A"));
        air.Tell("PS=AAAAAAAA");
        air.Start();
        air.RunTo(kStart + DueAfter(1)); // segments 0 and 1
        air.Tell("PS=BBBBBBBB");
        air.RunTo(kStart + DueAfter(4));
        QCOMPARE(Line(air.Sent[2]), "C201 000A E0CD 4242");
        QCOMPARE(Line(air.Sent[3]), "C201 000F E0CD 4242");
        QCOMPARE(Line(air.Sent[4]), "C201 0008 E0CD 4242");
    }

    // 4A: the group whose last bit goes out at or just after a minute's
    // start carries that minute, as the decoder reads it; the local offset
    // in half hours with its sign.
    void clockTime_data()
    {
        QTest::addColumn<QDateTime>("wall");
        QTest::addColumn<QDateTime>("utc");
        QTest::addColumn<int>("offsetMinutes");
        QTest::newRow("CET") << Wall(2024, 3, 15, 12, 59, 59, 950, 3600)
                             << QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC) << 60;
        QTest::newRow("west of Greenwich") << Wall(2024, 3, 15, 6, 59, 59, 950, -5 * 3600)
                                           << QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC) << -300;
        QTest::newRow("half an hour") << Wall(2024, 3, 15, 17, 29, 59, 950, 19800)
                                      << QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC) << 330;
        QTest::newRow("New Year in UTC, the day after")
            << Wall(2024, 12, 31, 23, 59, 59, 950) << QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC) << 0;
        QTest::newRow("leap day") << Wall(2024, 2, 28, 23, 59, 59, 990)
                                  << QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC) << 0;
        QTest::newRow("UTC hour 16 and over: its high bit in block C")
            << Wall(2024, 3, 15, 17, 59, 59, 950) << QDateTime(QDate(2024, 3, 15), QTime(18, 0), Qt::UTC) << 0;
    }
    void clockTime()
    {
        QFETCH(QDateTime, wall);
        QFETCH(QDateTime, utc);
        QFETCH(int, offsetMinutes);
        TOnAir air;
        air.Start(wall);
        air.RunTo(kStart + DueAfter(0));
        QCOMPARE(air.Sent.size(), size_t(1));
        const TRdsGroup& group = air.Sent[0];
        QCOMPARE(group.Type(), 4);
        QVERIFY(!group.VersionB());
        QCOMPARE(group.Blocks[TRdsGroup::B] & 0x1C, 0); // spare bits
        const std::optional<TRdsClockTime> time = DecodeClockTime(group);
        QVERIFY(time);
        QCOMPARE(time->Utc, utc);
        QCOMPARE(time->OffsetMinutes, offsetMinutes);
        QVERIFY(air.Radio.ClockTime());
        // The cycle goes on where it stood: 0A segment 0 next.
        air.RunTo(kStart + DueAfter(1));
        QCOMPARE(air.Sent[1].Type(), 0);
        QCOMPARE(air.Sent[1].Blocks[TRdsGroup::B] & 0x3, 0);
    }

    // Over ten minutes: one 4A a minute, each due within one group time
    // after its minute started (the standard asks 0.1 s), none when the
    // sequence leaves it out.
    void clockTimeEachMinute()
    {
        const QDateTime wall = Wall(2024, 3, 15, 12, 0, 20, 0, 3600);
        TOnAir air;
        air.Start(wall);
        std::vector<Clock::time_point> dues;
        air.Encoder.SendDue(kStart + 10min, [&](const TRdsGroup& group, Clock::time_point due) {
            if (group.Type() == 4) {
                dues.push_back(due);
                QCOMPARE(DecodeClockTime(group)->Utc, wall.toUTC().addSecs(40 + 60 * qint64(dues.size() - 1)));
            }
        });
        QCOMPARE(dues.size(), size_t(10));
        for (size_t i = 0; i < dues.size(); ++i) {
            const Clock::duration late = dues[i] - (kStart + 40s + std::chrono::minutes(i));
            QVERIFY(late >= 0s && late < TRdsEncoder::GroupsDuration(1));
        }

        TGroupSequence noClock;
        noClock.ClockTime = false;
        TRdsEncoder quiet(noClock);
        quiet.Start(kStart, wall);
        int clockGroups = 0;
        quiet.SendDue(kStart + 10min,
                      [&](const TRdsGroup& group, Clock::time_point) { clockGroups += group.Type() == 4; });
        QCOMPARE(clockGroups, 0);
    }

    void groupTime()
    {
        QCOMPARE(TRdsEncoder::GroupsDuration(1), std::chrono::nanoseconds(87'578'947));
        QCOMPARE(TRdsEncoder::GroupsDuration(7), std::chrono::nanoseconds(613'052'631));
        // 2375 groups take exactly 208 s, and no rounding piles up.
        QCOMPARE(TRdsEncoder::GroupsDuration(2375), std::chrono::nanoseconds(208'000'000'000));
        QCOMPARE(TRdsEncoder::GroupsDuration(2375 * 1000 + 1), 208'000s + TRdsEncoder::GroupsDuration(1));
        // About 11.4 groups a second.
        TRdsEncoder encoder;
        encoder.Start(kStart, kHalfPastNoon);
        QCOMPARE(encoder.SendDue(kStart - 1s, [](const TRdsGroup&, Clock::time_point) {}), 0);
        QCOMPARE(encoder.SendDue(kStart + 1s, [](const TRdsGroup&, Clock::time_point) {}), 11);
        QCOMPARE(encoder.SendDue(kStart + 1s, [](const TRdsGroup&, Clock::time_point) {}), 0);
        QCOMPARE(encoder.SendDue(kStart + 100s, [](const TRdsGroup&, Clock::time_point) {}), 1130);
        QCOMPARE(encoder.GroupsSent(), quint64(1141));
        QCOMPARE(encoder.NextDue(), kStart + TRdsEncoder::GroupsDuration(1142));
        // Nothing is sent before a start.
        TRdsEncoder idle;
        QCOMPARE(idle.SendDue(kStart + 100s, [](const TRdsGroup&, Clock::time_point) {}), 0);
    }

    void readsEncoderCommands_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<std::optional<TEncoderCommand>>("command");
        using C = TEncoderCommand;
        const std::optional<TEncoderCommand> none;
        QTest::newRow("PI") << QByteArray("PI=C201") << std::optional(C{C::Pi, 0xC201});
        QTest::newRow("PI lower case digits") << QByteArray("PI=d3c2") << std::optional(C{C::Pi, 0xD3C2});
        QTest::newRow("PI 0000") << QByteArray("PI=0000") << std::optional(C{C::Pi, 0});
        QTest::newRow("PTY two digits") << QByteArray("PTY=10") << std::optional(C{C::Pty, 10});
        QTest::newRow("PTY one digit") << QByteArray("PTY=5") << std::optional(C{C::Pty, 5});
        QTest::newRow("PTY leading zero") << QByteArray("PTY=05") << std::optional(C{C::Pty, 5});
        QTest::newRow("PTY 31") << QByteArray("PTY=31") << std::optional(C{C::Pty, 31});
        QTest::newRow("TP on") << QByteArray("TP=1") << std::optional(C{C::Tp, 1});
        QTest::newRow("TP off") << QByteArray("TP=0") << std::optional(C{C::Tp, 0});
        QTest::newRow("TA on") << QByteArray("TA=1") << std::optional(C{C::Ta, 1});
        QTest::newRow("MS music") << QByteArray("MS=1") << std::optional(C{C::Ms, 1});
        QTest::newRow("MS speech") << QByteArray("MS=0") << std::optional(C{C::Ms, 0});
        QTest::newRow("PI three digits") << QByteArray("PI=C20") << none;
        QTest::newRow("PI five digits") << QByteArray("PI=C2011") << none;
        QTest::newRow("PI not hex") << QByteArray("PI=G201") << none;
        QTest::newRow("PI blank after") << QByteArray("PI=C201 ") << none;
        QTest::newRow("PI blank before the value") << QByteArray("PI= C201") << none;
        QTest::newRow("key in lower case") << QByteArray("pi=C201") << none;
        QTest::newRow("blank before the key") << QByteArray(" PI=C201") << none;
        QTest::newRow("blank before the =") << QByteArray("PI =C201") << none;
        QTest::newRow("LF before the key (CR LF sender)") << QByteArray("\nPI=C201") << none;
        QTest::newRow("PTY 32") << QByteArray("PTY=32") << none;
        QTest::newRow("PTY 100") << QByteArray("PTY=100") << none;
        QTest::newRow("PTY negative") << QByteArray("PTY=-1") << none;
        QTest::newRow("PTY hex") << QByteArray("PTY=1A") << none;
        QTest::newRow("PTY empty") << QByteArray("PTY=") << none;
        QTest::newRow("TP 2") << QByteArray("TP=2") << none;
        QTest::newRow("TP 01") << QByteArray("TP=01") << none;
        QTest::newRow("TA empty") << QByteArray("TA=") << none;
        QTest::newRow("MS as a letter") << QByteArray("MS=M") << none;
        QTest::newRow("a PS command") << QByteArray("PS=TP=1") << none;
        QTest::newRow("a RadioText") << QByteArray("TEXT=PI=C201") << none;
        QTest::newRow("no =") << QByteArray("TP1") << none;
        QTest::newRow("empty key") << QByteArray("=1") << none;
        QTest::newRow("empty line") << QByteArray() << none;
        QTest::newRow("NUL in the value") << QByteArray("TP=1\0", 5) << none;
    }
    void readsEncoderCommands()
    {
        QFETCH(QByteArray, line);
        QFETCH(std::optional<TEncoderCommand>, command);
        QCOMPARE(ReadEncoderCommand(line), command);
        // The display's interpreter makes nothing of them.
        if (command)
            QCOMPARE(InterpretLine(line).Field, TDisplayChange::None);
    }

    // What the commands change, and that a repeat changes nothing.
    void commandsSetTheState()
    {
        TRdsEncoder encoder;
        QVERIFY(encoder.Apply({TEncoderCommand::Pi, 0xD318}));
        QVERIFY(!encoder.Apply({TEncoderCommand::Pi, 0xD318}));
        QVERIFY(encoder.Apply({TEncoderCommand::Pty, 10}));
        QVERIFY(encoder.Apply({TEncoderCommand::Tp, 1}));
        QVERIFY(encoder.Apply({TEncoderCommand::Ta, 1}));
        QVERIFY(encoder.Apply({TEncoderCommand::Ms, 0}));
        QVERIFY(!encoder.Apply({TEncoderCommand::Ms, 0}));
        QCOMPARE(encoder.Pi(), quint16(0xD318));
        QCOMPARE(encoder.Pty(), 10);
        QVERIFY(encoder.TrafficProgramme());
        QVERIFY(encoder.TrafficAnnouncement());
        QVERIFY(!encoder.Music());
    }

    void readsGroupSequences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<TGroupSequence>>("sequence");
        using S = TGroupSlot;
        const std::optional<TGroupSequence> none;
        QTest::newRow("the default") << "0A 2A 4A" << std::optional(TGroupSequence{});
        QTest::newRow("commas, lower case, no clock")
            << "0a,2a" << std::optional(TGroupSequence{{S::Ps, S::Rt}, false});
        QTest::newRow("blanks and commas mixed")
            << " 0A, 0A ,\t2A " << std::optional(TGroupSequence{{S::Ps, S::Ps, S::Rt}, false});
        QTest::newRow("4A first") << "4A 0A 2A" << std::optional(TGroupSequence{});
        QTest::newRow("no 0A: the name never sent") << "2A 4A" << none;
        QTest::newRow("PS only") << "0A" << std::optional(TGroupSequence{{S::Ps}, false});
        QTest::newRow("empty") << "" << none;
        QTest::newRow("only the clock") << "4A" << none;
        QTest::newRow("a type the model has not") << "0A 1A" << none;
        QTest::newRow("version B") << "0A 2B" << none;
        QTest::newRow("a word") << "0A PS" << none;
        QTest::newRow("64 places") << QStringList(64, "0A").join(' ')
                                   << std::optional(TGroupSequence{std::vector<S>(64, S::Ps), false});
        QTest::newRow("65 places") << QStringList(65, "0A").join(' ') << none;
    }
    void readsGroupSequences()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<TGroupSequence>, sequence);
        QCOMPARE(ReadGroupSequence(text), sequence);
        if (sequence)
            QCOMPARE(ReadGroupSequence(GroupSequenceText(*sequence)), sequence);
    }

    // A sequence in its own order: two 0A to each 2A.
    void sequenceOrder()
    {
        const std::vector<TRdsGroup> groups = firstGroups({"TEXT=Hi"}, 9, *ReadGroupSequence(u"0A 0A 2A"));
        QString types;
        for (const TRdsGroup& group : groups)
            types += QString::number(group.Type());
        QCOMPARE(types, "002002002");
        QCOMPARE(TRdsEncoder(TGroupSequence{{}, true}).Sequence(), TGroupSequence{}); // no places: the default
    }

    // Every character of the basic table goes to its own code; the blank
    // to 0x20, never to the two codes that stand for no character.
    void encodesTheBasicTable()
    {
        for (int code = 0x20; code <= 0xFE; ++code) {
            if (code == 0x7F)
                continue;
            QCOMPARE(int(RdsEncoding::CodeOf(RdsCharset::ToUnicode(quint8(code)))), code);
        }
    }

    void fallback_data()
    {
        QTest::addColumn<QChar>("character");
        QTest::newRow("carriage return: never the end code") << QChar(u'\r');
        QTest::newRow("NUL") << QChar(u'\0');
        QTest::newRow("tab") << QChar(u'\t');
        QTest::newRow("circumflex accent: 0x5E is a bar") << QChar(u'^');
        QTest::newRow("grave accent: 0x60 is a double bar") << QChar(u'`');
        QTest::newRow("tilde: 0x7E is an overline") << QChar(u'~');
        QTest::newRow("a CJK ideograph") << QChar(0x4E2D);
        QTest::newRow("a lone surrogate") << QChar(0xD800);
    }
    void fallback()
    {
        QFETCH(QChar, character);
        QCOMPARE(RdsEncoding::CodeOf(character), RdsEncoding::kFallback);
        QCOMPARE(RdsEncoding::kFallback, quint8(' '));
    }

    // Every byte of a command's text reaches a radio as the glyph the LED
    // fields draw for it without the radio (the level bars, which no radio
    // has, as blanks): "Through the air" shows what "Ideal" shows.
    void ledBytesKeepTheirGlyphs()
    {
        for (int byte = 1; byte < 256; ++byte) {
            const QByteArray codes = RdsEncoding::CodesOfLedText(QByteArray(1, char(byte)));
            QCOMPARE(codes.size(), 1);
            const int shown = LedCodeOf(RdsCharset::ToUnicode(quint8(codes[0])));
            const int drawn = LedFont::GlyphCode(quint8(byte));
            // The basic table has no ^, ` or ~ (its 0x5E, 0x60, 0x7E are
            // bars), and no radio a level bar.
            const bool noRdsCharacter = drawn >= 151 || byte == '^' || byte == '`' || byte == '~';
            QVERIFY2(
                shown == (noRdsCharacter ? 32 : drawn),
                qPrintable(QStringLiteral("byte %1: drawn %2, through the air %3").arg(byte).arg(drawn).arg(shown)));
        }
        // Case is kept where both cases exist.
        QCOMPARE(RdsEncoding::CodesOfLedText("\xE4\xC4\xF6\xD6\xFC\xDC"), QByteArray("\x91\xD1\x97\xD7\x99\xD9"));
        QCOMPARE(RdsEncoding::CharOfLedByte(135), QChar(0x00C4)); // the font names it "A umlaut"
        // The text ends at its first NUL, as a field's text does.
        QCOMPARE(RdsEncoding::CodesOfLedText(QByteArray("AB\0CD", 5)), QByteArray("AB"));
    }
};

QTEST_GUILESS_MAIN(TestRdsEncoder)
#include "test_rdsencoder.moc"
