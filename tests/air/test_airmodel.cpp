// The station on the air: it sends while the radio lacks something and
// stops once the radio has it all, with and without blocks lost; it sends
// nothing off the air or for a text that did not change; going on the air
// or retuning sends what it holds; on the real clock its timer runs only
// while it sends.
#include "air/AirModel.h"
#include "rds/GroupLine.h"

#include <QtTest>

#include <vector>

using namespace std::chrono_literals;
using Clock = TAirModel::Clock;

Q_DECLARE_METATYPE(TDisplayRule)

namespace {

const QDateTime kWall(QDate(2024, 3, 15), QTime(12, 0, 30), Qt::OffsetFromUTC, 3600);

// A model on a stepped clock, its groups into a radio of the test's own.
struct TSteppedAir {
    explicit TSteppedAir(TDisplayRule rule = TDisplayRule::Whole) : Radio(rule)
    {
        Model.SetClocks([this] { return Now; }, [] { return kWall; });
        Model.SetGroupSink([this](const TRdsGroup& group, Clock::time_point due) {
            Groups.push_back(group);
            Radio.Feed(group, due);
        });
    }
    // Steps to each group due until the model falls silent or the limit
    // passes; returns the groups sent meanwhile.
    int RunUntilSilent(int limit = 100000)
    {
        const size_t before = Groups.size();
        for (int i = 0; Model.Sending() && i < limit; ++i) {
            Now = Model.Encoder().NextDue();
            Model.Pump();
        }
        return int(Groups.size() - before);
    }

    Clock::time_point Now{std::chrono::hours(1000)};
    TAirModel Model;
    TRdsDecoder Radio;
    std::vector<TRdsGroup> Groups;
};

} // namespace

class TestAirModel : public QObject {
    Q_OBJECT
private slots:
    // Told a station, it sends until the radio shows it, then falls silent;
    // a weak signal takes longer and gets there all the same.
    void sendsUntilTheRadioHasItAll_data()
    {
        QTest::addColumn<double>("errorPercent");
        QTest::addColumn<TDisplayRule>("rule");
        QTest::newRow("clean, whole") << 0.0 << TDisplayRule::Whole;
        QTest::newRow("clean, as received") << 0.0 << TDisplayRule::AsReceived;
        QTest::newRow("20 %, whole") << 20.0 << TDisplayRule::Whole;
        QTest::newRow("50 %, as received") << 50.0 << TDisplayRule::AsReceived;
        QTest::newRow("50 %, whole") << 50.0 << TDisplayRule::Whole;
    }
    void sendsUntilTheRadioHasItAll()
    {
        QFETCH(double, errorPercent);
        QFETCH(TDisplayRule, rule);
        TSteppedAir air(rule);
        air.Model.SetErrorRate(errorPercent);
        air.Model.SetSeed(4);
        air.Model.SetOnAir(true);
        air.Model.Apply({TEncoderCommand::Pi, 0xD318});
        air.Model.Apply({TEncoderCommand::Ta, 1});
        air.Model.SetPs("RADIO 7");
        air.Model.SetRt("Now playing: Silbermond");
        QVERIFY(air.Model.Sending());
        const int sent = air.RunUntilSilent();
        QVERIFY(!air.Model.Sending());
        QCOMPARE(air.Radio.Ps(), "RADIO 7 ");
        QCOMPARE(air.Radio.Rt(), "Now playing: Silbermond");
        QCOMPARE(air.Radio.Pi(), std::optional<quint16>(0xD318));
        QVERIFY(air.Radio.TrafficAnnouncement());
        if (errorPercent == 0) // the PS is whole after 4 of 0A, the RT after its 6 of 2A
            QVERIFY2(sent <= 16, qPrintable(QString::number(sent)));
        QCOMPARE(air.Model.GroupsSent(), quint64(air.Groups.size()));

        // The same again changes nothing and sends nothing; a new text sends
        // until it is there.
        air.Model.SetPs("RADIO 7");
        air.Model.Apply({TEncoderCommand::Ta, 1});
        QVERIFY(!air.Model.Sending());
        air.Model.SetRt("The news");
        QVERIFY(air.Model.Sending());
        air.RunUntilSilent();
        QCOMPARE(air.Radio.Rt(), "The news");
        QCOMPARE(air.Radio.Ps(), "RADIO 7 ");
    }

    // Off the air it is told everything and sends nothing; on the air it
    // sends what it holds then. Retuned, it sends it all again to a radio
    // that starts afresh.
    void onAirSendsWhatItHolds()
    {
        TSteppedAir air;
        // Never told anything: nothing to send, on the air or not.
        air.Model.SetOnAir(true);
        QVERIFY(!air.Model.Sending());
        air.Model.Retune();
        QVERIFY(!air.Model.Sending());
        air.Model.SetOnAir(false);
        // A blank name, the power-on name, is something told.
        air.Model.SetPs("");
        air.Model.SetOnAir(true);
        QVERIFY(air.Model.Sending());
        air.RunUntilSilent();
        QCOMPARE(air.Radio.Ps(), "        ");
        air.Model.SetOnAir(false);

        air.Model.SetPs("EARLIER");
        air.Model.SetPs("LATER");
        air.Model.Apply({TEncoderCommand::Pty, 10});
        QVERIFY(!air.Model.Sending());
        QCOMPARE(air.RunUntilSilent(), 0);
        // Going on the air is a retune: the radio starts afresh.
        air.Radio.Reset();
        air.Model.SetOnAir(true);
        QVERIFY(air.Model.Sending());
        air.RunUntilSilent();
        QCOMPARE(air.Radio.Ps(), "LATER   ");
        QCOMPARE(air.Radio.Pty(), 10);

        air.Radio.Reset();
        air.Model.Retune();
        QVERIFY(air.RunUntilSilent() >= 4);
        QCOMPARE(air.Radio.Ps(), "LATER   ");

        air.Model.SetOnAir(false);
        air.Model.SetPs("SILENT");
        QVERIFY(!air.Model.Sending());
    }

    // A change while groups are on their way: those due before it carry
    // what was true before it.
    void groupsDueBeforeAChangeCarryTheOldState()
    {
        TSteppedAir air;
        air.Model.SetOnAir(true);
        air.Model.SetPs("AAAAAAAA");
        air.Now = air.Model.Encoder().NextDue() + 1ms; // one group due, not yet taken
        air.Model.SetPs("BBBBBBBB");
        QCOMPARE(air.Groups.size(), size_t(1));
        QCOMPARE(FormatGroupLine(air.Groups[0]), "C201 0008 E0CD 4141");
    }

    // Without 2A in the sequence the RadioText never goes out; the model
    // still falls silent once the name is there.
    void sequenceWithoutRadioText()
    {
        TSteppedAir air;
        air.Model.SetSequence(*ReadGroupSequence(u"0A"));
        air.Model.SetOnAir(true);
        air.Model.SetRt("Never sent");
        air.Model.SetPs("PS ONLY");
        air.RunUntilSilent(1000);
        QVERIFY(!air.Model.Sending());
        QCOMPARE(air.Radio.Ps(), "PS ONLY ");
        QCOMPARE(air.Radio.Rt(), QString());
        for (const TRdsGroup& group : air.Groups)
            QCOMPARE(group.Type(), 0);
        // With 2A back, the RadioText goes out.
        air.Model.SetSequence(TGroupSequence{});
        air.RunUntilSilent();
        QCOMPARE(air.Radio.Rt(), "Never sent");
    }

    // The same seed loses the same blocks; SetSeed starts the losses over.
    void seedReproduces()
    {
        auto lines = [](quint32 seed) {
            TSteppedAir air;
            air.Model.SetErrorRate(30);
            air.Model.SetSeed(seed);
            air.Model.SetOnAir(true);
            air.Model.SetPs("SEEDED");
            air.Model.SetRt("The same blocks lost each time");
            air.RunUntilSilent();
            QByteArray text;
            for (const TRdsGroup& group : air.Groups)
                text += FormatGroupLine(group) + '\n';
            return text;
        };
        QCOMPARE(lines(77), lines(77));
        QVERIFY(lines(77) != lines(78));
        QVERIFY(lines(77).contains("----"));
    }

    // On the real clock: the groups come at the RDS rate, and once the
    // radio has it all the timer stops; nothing runs while nothing changes.
    void realClockRestsWhenDone()
    {
        TAirModel model;
        TRdsDecoder radio;
        std::vector<Clock::time_point> dues;
        model.SetGroupSink([&](const TRdsGroup& group, Clock::time_point due) {
            dues.push_back(due);
            radio.Feed(group, due);
        });
        model.SetOnAir(true);
        const Clock::time_point told = Clock::now();
        model.SetPs("REAL");
        QVERIFY(model.Sending());
        QTRY_VERIFY_WITH_TIMEOUT(!model.Sending(), 10000);
        QCOMPARE(radio.Ps(), "REAL    ");
        // No RadioText: every place a 0A, whole after four.
        QCOMPARE(dues.size(), size_t(4));
        QVERIFY(dues.back() - told >= TRdsEncoder::GroupsDuration(4) - 1ms);
        QVERIFY(Clock::now() >= dues.back());
        // Resting: no timer, and no group however long one waits for it.
        QVERIFY(!model.findChild<QTimer*>()->isActive());
        QTest::qWait(0);
        QCOMPARE(dues.size(), size_t(4));
    }
};

QTEST_GUILESS_MAIN(TestAirModel)
#include "test_airmodel.moc"
