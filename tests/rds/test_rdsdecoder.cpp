// The decoder against groups built from what they mean: each group type,
// blocks in error, a new station, the RadioText's A/B flag and its end, the
// clock, RT+, and the two display rules.
#include "rds/GroupBuilder.h"
#include "rds/RdsDecoder.h"

#include <QtTest>

#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = TRdsDecoder::Clock;
namespace Change = RdsChange;

constexpr quint16 kPi = 0xD318;
constexpr quint16 kOtherPi = 0xD3C2;

// A decoder with its own stepped clock: each group arrives one RDS group
// time (about 88 ms) after the one before.
struct TReceiver {
    explicit TReceiver(TDisplayRule rule = TDisplayRule::Whole) : Decoder(rule) { }
    unsigned Feed(const TRdsGroup& group)
    {
        Now += 88ms;
        return Decoder.Feed(group, Now);
    }
    unsigned Feed(const std::vector<TRdsGroup>& groups)
    {
        unsigned changes = 0;
        for (const TRdsGroup& group : groups)
            changes |= Feed(group);
        return changes;
    }
    TRdsDecoder Decoder;
    Clock::time_point Now{};
};

QByteArray codes(const char* text) { return QByteArray(text); }

} // namespace

class TestRdsDecoder : public QObject {
    Q_OBJECT
private slots:
    void psFromSegments_data()
    {
        QTest::addColumn<bool>("versionB");
        QTest::newRow("0A") << false;
        QTest::newRow("0B") << true;
    }
    void psFromSegments()
    {
        QFETCH(bool, versionB);
        TReceiver r;
        const QString name = "RADIO 7 ";
        for (int segment = 0; segment < 4; ++segment) {
            QCOMPARE(r.Decoder.Ps(), QString()); // not whole before its last segment
            r.Feed(Groups::PsSegment(kPi, segment, name.mid(segment * 2, 2), false, true, false, {}, versionB));
        }
        QCOMPARE(r.Decoder.Ps(), name);
        QCOMPARE(r.Decoder.ReceivedPs(), name);
        QCOMPARE(r.Decoder.Pi(), std::optional<quint16>(kPi));
        // Block C of 0B is the PI again, never alternative frequencies.
        QVERIFY(!r.Decoder.AlternativeFrequencies());
    }

    void flagsOfTheBasicGroup()
    {
        TReceiver r;
        QCOMPARE(r.Decoder.Pty(), -1);
        const unsigned changes = r.Feed(Groups::PsSegment(kPi, 0, "AB", true, false, true, {true, 10}));
        QVERIFY(changes & Change::Flags);
        QVERIFY(changes & Change::Pty);
        QVERIFY(r.Decoder.TrafficProgramme());
        QVERIFY(r.Decoder.TrafficAnnouncement());
        QVERIFY(!r.Decoder.Music());
        QCOMPARE(r.Decoder.Pty(), 10);
        // Segment 0 carries the dynamic-PTY bit, segment 3 the stereo bit.
        QCOMPARE(r.Decoder.DecoderIdentification(), quint8(0x8));
        QVERIFY(!r.Decoder.Stereo());
        r.Feed(Groups::PsSegment(kPi, 3, "GH", true, false, true, {true, 10}));
        QCOMPARE(r.Decoder.DecoderIdentification(), quint8(0x9));
        QVERIFY(r.Decoder.Stereo());
        r.Feed(Groups::PsSegment(kPi, 0, "AB", false, true, false, {true, 10}));
        QCOMPARE(r.Decoder.DecoderIdentification(), quint8(0x1));
        QVERIFY(!r.Decoder.TrafficAnnouncement());
        QVERIFY(r.Decoder.Music());
        // The same flags again change nothing.
        QCOMPARE(r.Feed(Groups::PsSegment(kPi, 0, "AB", false, true, false, {true, 10})), 0u);
        // 15B carries TA and music/speech as 0B does.
        QVERIFY(r.Feed(Groups::FastSwitching(kPi, true, false)) & Change::Flags);
        QVERIFY(r.Decoder.TrafficAnnouncement());
        QVERIFY(!r.Decoder.Music());
    }

    void alternativeFrequencies_data()
    {
        QTest::addColumn<int>("blockC");
        QTest::addColumn<bool>("present");
        QTest::newRow("none, filler") << 0xE0CD << false;
        QTest::newRow("fillers") << 0xCDCD << false;
        QTest::newRow("six follow, 107.2 MHz") << 0xE6C5 << true;
        QTest::newRow("two frequencies") << 0x1F25 << true;
        QTest::newRow("filler and one") << 0xCD01 << true;
        QTest::newRow("not assigned") << 0xFEFE << false;
    }
    void alternativeFrequencies()
    {
        QFETCH(int, blockC);
        QFETCH(bool, present);
        TReceiver r;
        r.Feed(Groups::PsSegment(kPi, 0, "AB", false, true, false, {}, false, quint16(blockC)));
        QCOMPARE(r.Decoder.AlternativeFrequencies(), present);
        // Block C in error says nothing.
        TReceiver lost;
        lost.Feed(Groups::WithErrors(Groups::PsSegment(kPi, 0, "AB", false, true, false, {}, false, quint16(blockC)),
                                     {TRdsGroup::C}));
        QVERIFY(!lost.Decoder.AlternativeFrequencies());
    }

    void radioText_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("versionB");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("groups");
        QTest::newRow("2A, ended by 0x0D") << "Hello world" << false << "Hello world" << 3;
        QTest::newRow("2A, 0x0D at a segment's start") << "Four" << false << "Four" << 2;
        QTest::newRow("2A, all 64") << QString(60, u'x') + "1234" << false << QString(60, u'x') + "1234" << 16;
        QTest::newRow("2A, padded with blanks, no 0x0D")
            << "FANCY - Bolero" + QString(50, u' ') << false << "FANCY - Bolero" << 16;
        QTest::newRow("2B, ended by 0x0D") << "Hi there" << true << "Hi there" << 5;
        QTest::newRow("2B, all 32") << QString(32, u'b') << true << QString(32, u'b') << 16;
        QTest::newRow("blanks inside kept") << "  two  blanks" << false << "  two  blanks" << 4;
    }
    void radioText()
    {
        QFETCH(QString, sent);
        QFETCH(bool, versionB);
        QFETCH(QString, shown);
        QFETCH(int, groups);
        const std::vector<TRdsGroup> rt = Groups::Rt(kPi, sent, false, versionB);
        QCOMPARE(int(rt.size()), groups);
        TReceiver r;
        for (size_t i = 0; i + 1 < rt.size(); ++i) {
            r.Feed(rt[i]);
            QCOMPARE(r.Decoder.Rt(), QString());
        }
        QVERIFY(r.Feed(rt.back()) & Change::Rt);
        QCOMPARE(r.Decoder.Rt(), shown);
        QCOMPARE(r.Decoder.ReceivedRt(), shown);
        QCOMPARE(r.Decoder.RtVersionB(), versionB);
        // The text again, in another order, changes nothing.
        std::vector<TRdsGroup> again(rt.rbegin(), rt.rend());
        QCOMPARE(r.Feed(again), 0u);
    }

    // A new A/B flag clears the text at once; the new text shows when whole.
    void abFlagClearsTheText()
    {
        TReceiver r;
        r.Feed(Groups::Rt(kPi, "First text", false));
        QCOMPARE(r.Decoder.Rt(), "First text");
        const std::vector<TRdsGroup> next = Groups::Rt(kPi, "Second", true);
        QVERIFY(r.Feed(next.front()) & Change::Rt);
        QCOMPARE(r.Decoder.Rt(), QString());
        QCOMPARE(r.Decoder.ReceivedRt(), "Seco");
        r.Feed(next.back());
        QCOMPARE(r.Decoder.Rt(), "Second");
        QCOMPARE(r.Decoder.RtFlag(), std::optional<bool>(true));
        // Switching between 2A and 2B is a new text too.
        r.Feed(Groups::Rt2BSegment(kPi, 0, "ab", true));
        QCOMPARE(r.Decoder.Rt(), QString());
        QCOMPARE(r.Decoder.ReceivedRt(), "ab");
    }

    // Without a flip of the flag, a changed text replaces the shown one only
    // once it is whole again; until then the old one stays.
    void changedTextWithoutFlagFlip()
    {
        TReceiver r;
        r.Feed(Groups::Rt(kPi, "Old text here", false));
        const std::vector<TRdsGroup> next = Groups::Rt(kPi, "New text here", false);
        r.Feed(next.front());
        QCOMPARE(r.Decoder.Rt(), "Old text here");
        QCOMPARE(r.Decoder.ReceivedRt(), "New text here");
        r.Feed(std::vector<TRdsGroup>(next.begin() + 1, next.end()));
        QCOMPARE(r.Decoder.Rt(), "New text here");
    }

    // A station that sends a short text without 0x0D and without padding:
    // the text is whole once its first segment comes round again.
    void textWithoutEndComesRound()
    {
        TReceiver r;
        const QByteArray text = "Robbie Williams - Feel  ";
        for (int segment = 0; segment < 6; ++segment)
            r.Feed(Groups::RtSegment(kPi, segment, text.mid(segment * 4, 4)));
        QCOMPARE(r.Decoder.Rt(), QString());
        QVERIFY(r.Feed(Groups::RtSegment(kPi, 0, text.mid(0, 4))) & Change::Rt);
        QCOMPARE(r.Decoder.Rt(), "Robbie Williams - Feel");
        // A segment lost on the way round is no end.
        TReceiver lossy;
        for (int segment : {0, 1, 2, 4, 5, 0})
            lossy.Feed(Groups::RtSegment(kPi, segment, text.mid(segment * 4, 4)));
        QCOMPARE(lossy.Decoder.Rt(), QString());
    }

    void clockTime_data()
    {
        QTest::addColumn<int>("mjd");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("halfHours");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("local");
        // MJD 60000 is 2023-02-25.
        QTest::newRow("east of UTC") << 60000 << 9 << 5 << 2 << "2023-02-25T09:05:00Z"
                                     << "2023-02-25T10:05:00+01:00";
        QTest::newRow("across midnight, east") << 60000 << 23 << 30 << 4 << "2023-02-25T23:30:00Z"
                                               << "2023-02-26T01:30:00+02:00";
        QTest::newRow("across midnight, west, a negative offset") << 60000 << 2 << 0 << -10 << "2023-02-25T02:00:00Z"
                                                                  << "2023-02-24T21:00:00-05:00";
        QTest::newRow("a half-hour offset") << 60000 << 18 << 59 << 11 << "2023-02-25T18:59:00Z"
                                            << "2023-02-26T00:29:00+05:30";
        QTest::newRow("UTC") << 60000 << 0 << 0 << 0 << "2023-02-25T00:00:00Z"
                             << "2023-02-25T00:00:00Z";
        QTest::newRow("leap day") << 60369 << 12 << 0 << 2 << "2024-02-29T12:00:00Z"
                                  << "2024-02-29T13:00:00+01:00";
        QTest::newRow("hour 24 is none") << 60000 << 24 << 0 << 0 << ""
                                         << "";
        QTest::newRow("minute 60 is none") << 60000 << 1 << 60 << 0 << ""
                                           << "";
        QTest::newRow("a day before 1900-03-01 is none") << 15000 << 1 << 0 << 0 << ""
                                                         << "";
    }
    void clockTime()
    {
        QFETCH(int, mjd);
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, halfHours);
        QFETCH(QString, utc);
        QFETCH(QString, local);
        TReceiver r;
        r.Feed(Groups::Ps(kPi, "STATION "));
        const unsigned changes = r.Feed(Groups::ClockTime(kPi, mjd, hour, minute, halfHours));
        if (utc.isEmpty()) {
            QVERIFY(!r.Decoder.ClockTime());
            QVERIFY(!(changes & Change::ClockTime));
            return;
        }
        QVERIFY(changes & Change::ClockTime);
        QCOMPARE(r.Decoder.ClockTime()->Utc.toString(Qt::ISODate), utc);
        QCOMPARE(r.Decoder.ClockTime()->Local().toString(Qt::ISODate), local);
        // The radio's clock runs on from the minute it was told.
        QCOMPARE(r.Decoder.LocalTimeAt(r.Now + 90s)->toString(Qt::ISODate),
                 r.Decoder.ClockTime()->Local().addSecs(90).toString(Qt::ISODate));
    }

    void clockTimeNeedsItsBlocks()
    {
        const TRdsGroup ct = Groups::ClockTime(kPi, 60000, 9, 5, 2);
        for (TRdsGroup::TBlock lost : {TRdsGroup::B, TRdsGroup::C, TRdsGroup::D}) {
            TReceiver r;
            r.Feed(Groups::Ps(kPi, "STATION "));
            r.Feed(Groups::WithErrors(ct, {lost}));
            QVERIFY2(!r.Decoder.ClockTime(), qPrintable(QString::number(lost)));
            QVERIFY(!r.Decoder.LocalTimeAt(r.Now));
        }
    }

    void programmeTypeName()
    {
        TReceiver r;
        r.Feed(Groups::PtynSegment(kPi, 1, "SICS"));
        QCOMPARE(r.Decoder.Ptyn(), QString());
        QVERIFY(r.Feed(Groups::PtynSegment(kPi, 0, "CLAS")) & Change::Ptyn);
        QCOMPARE(r.Decoder.Ptyn(), "CLASSICS");
        // A new A/B flag clears the name.
        QVERIFY(r.Feed(Groups::PtynSegment(kPi, 0, "JAZZ", true)) & Change::Ptyn);
        QCOMPARE(r.Decoder.Ptyn(), QString());
        r.Feed(Groups::PtynSegment(kPi, 1, "    ", true));
        QCOMPARE(r.Decoder.Ptyn(), "JAZZ    ");
    }

    void otherNetworks()
    {
        TReceiver r;
        r.Feed(Groups::Ps(kPi, "STATION "));
        QVERIFY(!r.Decoder.OtherNetworks());
        QVERIFY(r.Feed(Groups::Eon(kPi, kOtherPi)) & Change::Flags);
        QVERIFY(r.Decoder.OtherNetworks());
        QCOMPARE(r.Decoder.Pi(), std::optional<quint16>(kPi)); // the other network's PI is no new station
    }

    // A character whose block came in error keeps what it held.
    void blocksInError()
    {
        TReceiver r(TDisplayRule::AsReceived);
        r.Feed(Groups::Rt(kPi, "abcdefgh", false));
        r.Feed(Groups::WithErrors(Groups::RtSegment(kPi, 0, "ABCD"), {TRdsGroup::C}));
        QCOMPARE(r.Decoder.Rt(), "abCDefgh");
        r.Feed(Groups::WithErrors(Groups::RtSegment(kPi, 1, "EFGH"), {TRdsGroup::D}));
        QCOMPARE(r.Decoder.Rt(), "abCDEFgh");
        r.Feed(Groups::Ps(kPi, "RADIO 7 "));
        r.Feed(Groups::WithErrors(Groups::PsSegment(kPi, 3, "8!"), {TRdsGroup::D}));
        QCOMPARE(r.Decoder.Ps(), "RADIO 7 ");
    }

    // Block B in error: the group type is unknown, so nothing of the group
    // is used, whatever C and D hold.
    void blockBInErrorUsesNothing()
    {
        TReceiver r;
        r.Feed(Groups::Ps(kPi, "RADIO 7 ", {true, 5}));
        TRdsGroup lost = Groups::WithErrors(Groups::PsSegment(kPi, 0, "XX", true, false, true), {TRdsGroup::B});
        const quint64 before = r.Decoder.GroupsDecoded();
        QCOMPARE(r.Feed(lost), 0u);
        QCOMPARE(r.Decoder.ReceivedPs(), "RADIO 7 ");
        QCOMPARE(r.Decoder.Pty(), 5);
        QCOMPARE(r.Decoder.GroupsDecoded(), before);
    }

    // Block A in error: the radio stays tuned, so the group belongs to the
    // station it has; before any PI it belongs to none. A version B group
    // carries the PI in block C as well.
    void lostPi()
    {
        TReceiver r;
        QCOMPARE(r.Feed(Groups::WithErrors(Groups::PsSegment(kPi, 0, "RA"), {TRdsGroup::A})), 0u);
        QCOMPARE(r.Decoder.ReceivedPs(), QString());
        QVERIFY(!r.Decoder.Pi());
        QVERIFY(!r.Decoder.Decoding(r.Now));

        r.Feed(Groups::PsSegment(kPi, 0, "RA"));
        r.Feed(Groups::WithErrors(Groups::PsSegment(kPi, 1, "DI"), {TRdsGroup::A}));
        QCOMPARE(r.Decoder.ReceivedPs(), "RADI    ");

        const unsigned changes = r.Feed(
            Groups::WithErrors(Groups::PsSegment(kOtherPi, 2, "O ", false, true, false, {}, true), {TRdsGroup::A}));
        QVERIFY(changes & Change::Station);
        QCOMPARE(r.Decoder.Pi(), std::optional<quint16>(kOtherPi));
        QCOMPARE(r.Decoder.ReceivedPs(), "    O   ");
    }

    // A new PI is a new station: everything is cleared as on a retune.
    void newStationClearsEverything()
    {
        TReceiver r;
        r.Feed(Groups::Ps(kPi, "RADIO 7 ", {true, 10}));
        r.Feed(Groups::Rt(kPi, "Now playing"));
        r.Feed(Groups::ClockTime(kPi, 60000, 9, 5, 2));
        r.Feed(Groups::PtynSegment(kPi, 0, "ROCK"));
        r.Feed(Groups::PtynSegment(kPi, 1, "    "));
        r.Feed(Groups::Eon(kPi, kOtherPi));
        r.Feed(Groups::OdaAnnouncement(kPi, 24));
        r.Feed(Groups::PsSegment(kPi, 3, "7 ", true, true, true, {true, 10}));
        QVERIFY(r.Decoder.Stereo());

        const unsigned changes = r.Feed(Groups::PsSegment(kOtherPi, 0, "JU", false, true, false, {false, 3}));
        QCOMPARE(changes & ~Change::Received, unsigned(Change::All & ~Change::Decoding & ~Change::Received));
        QCOMPARE(r.Decoder.Pi(), std::optional<quint16>(kOtherPi));
        QCOMPARE(r.Decoder.Ps(), QString());
        QCOMPARE(r.Decoder.ReceivedPs(), "JU      ");
        QCOMPARE(r.Decoder.Rt(), QString());
        QCOMPARE(r.Decoder.ReceivedRt(), QString());
        QCOMPARE(r.Decoder.Ptyn(), QString());
        QVERIFY(!r.Decoder.ClockTime());
        QVERIFY(!r.Decoder.OtherNetworks());
        QVERIFY(!r.Decoder.RtPlusGroupType());
        QVERIFY(!r.Decoder.Stereo());
        QVERIFY(!r.Decoder.TrafficProgramme());
        QCOMPARE(r.Decoder.Pty(), 3); // from the new station's first group
        QVERIFY(r.Decoder.Decoding(r.Now));
    }

    void radioTextPlus()
    {
        TReceiver r;
        const QString text = "Now: Silbermond - Das Leichteste der Welt";
        r.Feed(Groups::Rt(kPi, text));
        const Groups::TTag artist{TRdsDecoder::ItemArtistType, 5, 10};
        const Groups::TTag title{TRdsDecoder::ItemTitleType, 18, 23};
        // Tags in a group type not announced are some other application's.
        QCOMPARE(r.Feed(Groups::RtPlusTags(kPi, 24, false, true, artist, title)), 0u);
        QVERIFY(r.Decoder.ItemArtist().isEmpty());
        // An announcement of another application is not RT+.
        r.Feed(Groups::OdaAnnouncement(kPi, 24, 0x0D45));
        QVERIFY(!r.Decoder.RtPlusGroupType());

        QVERIFY(r.Feed(Groups::OdaAnnouncement(kPi, 24)) & Change::RtPlus);
        QCOMPARE(r.Decoder.RtPlusGroupType(), std::optional<int>(24));
        QVERIFY(r.Feed(Groups::RtPlusTags(kPi, 24, false, true, artist, title)) & Change::RtPlus);
        QCOMPARE(r.Decoder.ItemArtist(), "Silbermond");
        QCOMPARE(r.Decoder.ItemTitle(), "Das Leichteste der Welt");
        QCOMPARE(r.Decoder.Tag(TRdsDecoder::ItemTitleType), (std::optional<TRdsDecoder::TRtPlusTag>({18, 23})));

        // No item running: the tags say nothing.
        r.Feed(Groups::RtPlusTags(kPi, 24, false, false, artist, title));
        QVERIFY(r.Decoder.ItemTitle().isEmpty());
        // A new item (the toggle bit) forgets the old tags.
        r.Feed(Groups::RtPlusTags(kPi, 24, true, true, {TRdsDecoder::ItemTitleType, 18, 23}, {}));
        QCOMPARE(r.Decoder.ItemTitle(), "Das Leichteste der Welt");
        QVERIFY(r.Decoder.ItemArtist().isEmpty());
        // A tag reaching beyond 64 characters is no tag.
        r.Feed(Groups::RtPlusTags(kPi, 24, true, true, {TRdsDecoder::ItemArtistType, 60, 10}, {}));
        QVERIFY(!r.Decoder.Tag(TRdsDecoder::ItemArtistType));
        // Block D in error loses the second tag only.
        r.Feed(Groups::WithErrors(Groups::RtPlusTags(kPi, 24, true, true, artist, title), {TRdsGroup::D}));
        QCOMPARE(r.Decoder.ItemArtist(), "Silbermond");
    }

    // The RT+ announcement may only name a group type free for open data.
    void rtPlusCarriers_data()
    {
        QTest::addColumn<int>("carrier");
        QTest::addColumn<bool>("taken");
        QTest::newRow("5A") << 10 << true;
        QTest::newRow("11A") << 22 << true;
        QTest::newRow("12A") << 24 << true;
        QTest::newRow("13A") << 26 << true;
        QTest::newRow("2A") << 4 << false;
        QTest::newRow("10A") << 20 << false;
        QTest::newRow("12B") << 25 << false;
        QTest::newRow("15A") << 30 << false;
    }
    void rtPlusCarriers()
    {
        QFETCH(int, carrier);
        QFETCH(bool, taken);
        TReceiver r;
        r.Feed(Groups::OdaAnnouncement(kPi, carrier));
        QCOMPARE(bool(r.Decoder.RtPlusGroupType()), taken);
    }

    // A station shows its name, then scrolls words through the PS faster
    // than its four segments arrive: under "as received" the display shows
    // mixes of two words, under "whole" only names that were sent.
    void dynamicPsUnderBothRules()
    {
        const QStringList words = {"TO THE  ", "MORNING ", "  SHOW  "};
        std::vector<TRdsGroup> air = Groups::Ps(kPi, "WELCOME ");
        // Each word is on air for three segments while the segments keep
        // cycling 0, 1, 2, 3; the last word then stays.
        int segment = 0;
        for (const QString& word : words)
            for (int i = 0; i < 3; ++i, segment = (segment + 1) % 4)
                air.push_back(Groups::PsSegment(kPi, segment, word.mid(segment * 2, 2)));
        for (int i = 0; i < 8; ++i, segment = (segment + 1) % 4)
            air.push_back(Groups::PsSegment(kPi, segment, words.last().mid(segment * 2, 2)));

        // What each display shows, from its first name on.
        QStringList asReceived, whole;
        TReceiver garbled(TDisplayRule::AsReceived), clean(TDisplayRule::Whole);
        for (const TRdsGroup& group : air) {
            if ((garbled.Feed(group) & Change::Ps) && !garbled.Decoder.Ps().isEmpty())
                asReceived << garbled.Decoder.Ps();
            if ((clean.Feed(group) & Change::Ps) && !clean.Decoder.Ps().isEmpty())
                whole << clean.Decoder.Ps();
        }
        QCOMPARE(whole, (QStringList{"WELCOME ", "  SHOW  "}));
        QVERIFY(asReceived.contains("TO THEG ")); // MORNING's last segment on TO THE
        QVERIFY(asReceived.contains("MORNHEG "));
        QCOMPARE(asReceived.last(), "  SHOW  ");
        for (const QString& shown : asReceived)
            QCOMPARE(shown.size(), 8);
    }

    // Under "whole", a fresh name shows after one pass of its segments; a
    // changed name once each segment has come again after the last change,
    // the old name staying until then.
    void wholeNameTiming()
    {
        TReceiver r;
        const std::vector<TRdsGroup> first = Groups::Ps(kPi, "RADIO 7 ");
        r.Feed(std::vector<TRdsGroup>(first.begin(), first.begin() + 3));
        QCOMPARE(r.Decoder.Ps(), QString());
        QVERIFY(r.Feed(first.back()) & Change::Ps);
        QCOMPARE(r.Decoder.Ps(), "RADIO 7 ");

        const std::vector<TRdsGroup> next = Groups::Ps(kPi, "RADIO 8 ");
        r.Feed(next); // only segment 3 changed: it is the last change
        QCOMPARE(r.Decoder.Ps(), "RADIO 7 ");
        r.Feed(std::vector<TRdsGroup>(next.begin(), next.begin() + 3));
        QCOMPARE(r.Decoder.Ps(), "RADIO 8 ");
    }

    void switchingTheRule()
    {
        TReceiver r;
        r.Feed(Groups::Ps(kPi, "RADIO 7 "));
        r.Feed(Groups::PsSegment(kPi, 0, "TA"));
        QCOMPARE(r.Decoder.Ps(), "RADIO 7 ");
        QCOMPARE(r.Decoder.SetDisplayRule(TDisplayRule::AsReceived) & Change::Ps, unsigned(Change::Ps));
        QCOMPARE(r.Decoder.Ps(), "TADIO 7 ");
        QCOMPARE(r.Decoder.SetDisplayRule(TDisplayRule::AsReceived), 0u);
        r.Decoder.SetDisplayRule(TDisplayRule::Whole);
        QCOMPARE(r.Decoder.Ps(), "RADIO 7 ");
    }

    // The RDS lamp: lit from the first group that decodes, out kDecodingHold
    // after the last one, lit again by the next.
    void decodingLamp()
    {
        TReceiver r;
        QVERIFY(!r.Decoder.DecodingUntil());
        QVERIFY(r.Feed(Groups::PsSegment(kPi, 0, "RA")) & Change::Decoding);
        const Clock::time_point last = r.Now;
        QVERIFY(!(r.Feed(Groups::PsSegment(kPi, 1, "DI")) & Change::Decoding));
        QCOMPARE(*r.Decoder.DecodingUntil(), r.Now + TRdsDecoder::kDecodingHold);
        QVERIFY(r.Decoder.Decoding(r.Now + TRdsDecoder::kDecodingHold - 1ms));
        QVERIFY(!r.Decoder.Decoding(r.Now + TRdsDecoder::kDecodingHold));
        // Groups with block B in error keep no lamp lit.
        r.Now += TRdsDecoder::kDecodingHold;
        QCOMPARE(r.Feed(Groups::WithErrors(Groups::PsSegment(kPi, 2, "O "), {TRdsGroup::B})), 0u);
        QVERIFY(!r.Decoder.Decoding(r.Now));
        QVERIFY(r.Feed(Groups::PsSegment(kPi, 2, "O ")) & Change::Decoding);
        QVERIFY(r.Now > last);
        r.Decoder.Reset();
        QVERIFY(!r.Decoder.Decoding(r.Now));
        QVERIFY(!r.Decoder.Pi());
        QCOMPARE(r.Decoder.GroupsDecoded(), quint64(0));
    }

    void charactersBeyondAscii()
    {
        TReceiver r;
        r.Feed(Groups::Rt(kPi, QStringLiteral("Grüße aus Köln - 5 €")));
        QCOMPARE(r.Decoder.Rt(), QStringLiteral("Grüße aus Köln - 5 €"));
        // The basic table's own characters at 0x24, 0x5E and 0x7E; 0x0A is
        // a control code, shown as a blank.
        r.Feed(Groups::RtSegment(kPi, 0, codes("\x24\x5E\x7E\x0A"), true));
        QCOMPARE(r.Decoder.ReceivedRt(), QStringLiteral("¤―¯"));
    }
};

QTEST_GUILESS_MAIN(TestRdsDecoder)
#include "test_rdsdecoder.moc"
