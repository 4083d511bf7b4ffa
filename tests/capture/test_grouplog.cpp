// A log of bare RDS group lines replayed: told apart from a capture by its
// first line, paced at the RDS rate (104 bits at 1187.5 bit/s a group)
// times the speed, lines that hold no group going with the group before;
// and through the window, where its groups are decoded as a groups port's
// are, and a capture of a groups port replays as groups.
#include "rds/GroupBuilder.h"
#include "support/SerialTestKit.h"
#include "support/TestHooks.h"

#include "app/CaptureOptions.h"
#include "app/CommandLine.h"
#include "app/FrontPanel.h"
#include "app/RdsReceiver.h"
#include "app/rdsMain.h"
#include "capture/CaptureFormat.h"
#include "capture/CaptureReplay.h"
#include "capture/GroupLog.h"
#include "display/MMLedLabel.h"
#include "rds/GroupLine.h"

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr quint16 kPi = 0x3201;

QByteArray groupLog(const QString& ps, const char* end = "\n")
{
    QByteArray log;
    for (const TRdsGroup& g : Groups::Ps(kPi, ps))
        log += FormatGroupLine(g) + end;
    return log;
}

std::unique_ptr<TGroupLogReader> reader(const QByteArray& bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return std::make_unique<TGroupLogReader>(std::move(buffer));
}

QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", name);
    return path;
}
} // namespace

class TestGroupLog : public QObject {
    Q_OBJECT
private slots:
    void aLogIsToldFromACaptureByItsFirstLine_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("log");
        QTest::newRow("groups") << QByteArray("3201 0408 E20D 2020\n") << true;
        QTest::newRow("title line first") << QByteArray("<hex data>\n3201 0408 E20D 2020\n") << true;
        QTest::newRow("after blanks and a data-stream line")
            << QByteArray("\n  \n#S1 0000 0000 0000 0000\n3201 0408 E20D 2020") << true;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "3201 0408 E20D 2020\n")
                                         << true;
        QTest::newRow("a capture") << FormatCaptureLine({{1797166987123, 60}, 45, "PS=ONE"}) + "\n" << false;
        QTest::newRow("a capture after comments")
            << "# morning\n\n" + FormatCaptureLine({{1797166987123, 60}, 1, "PS=ONE"}) + "\n"
            << false;
        QTest::newRow("nothing but comments") << QByteArray("# nothing\n\n") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void aLogIsToldFromACaptureByItsFirstLine()
    {
        QFETCH(QByteArray, start);
        QFETCH(bool, log);
        QCOMPARE(LooksLikeGroupLog(start), log);
    }

    // Each group is due one group's time (1664/19 ms) after the one before;
    // other lines go with the group before them; no line end is lost.
    void linesAreDueAtTheRdsRate()
    {
        auto log = reader("\xEF\xBB\xBF<hex data>\r\n3201 0408 E20D 2020\r\n3201 0409 E20D 2020\n; note\n"
                          "#S2 0000 0000 0000 0000\r3201 040A E20D 2020\n3201 040B E20D 2020");
        QList<QByteArray> data;
        QList<qint64> due;
        for (auto e = log->Next(); e.Kind == TCaptureReader::TEntry::TKind::Line; e = log->Next()) {
            data << e.Line.Data;
            due << e.Line.Time.EpochMs;
        }
        QCOMPARE(data,
                 (QList<QByteArray>{"<hex data>", "3201 0408 E20D 2020", "3201 0409 E20D 2020", "; note",
                                    "#S2 0000 0000 0000 0000", "3201 040A E20D 2020", "3201 040B E20D 2020"}));
        QCOMPARE(due, (QList<qint64>{0, 0, 87, 87, 87, 175, 262}));
    }

    // 114 groups take ten seconds on air (1187.5 / 104 = 11.42 a second).
    void aReplayPlaysElevenGroupsASecondTimesTheSpeed_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("afterOneSecond");
        QTest::newRow("as on air") << 1.0 << 12; // the first at once, then one each 87.6 ms
        QTest::newRow("twice as fast") << 2.0 << 23;
        QTest::newRow("a tenth") << 0.1 << 2;
    }
    void aReplayPlaysElevenGroupsASecondTimesTheSpeed()
    {
        QFETCH(double, speed);
        QFETCH(int, afterOneSecond);
        QByteArray bytes;
        for (int i = 0; i < 114; ++i)
            bytes += FormatGroupLine(Groups::PsSegment(kPi, i % 4, QStringLiteral("AB"))) + '\n';
        qint64 now = 1000;
        int received = 0;
        TCaptureReplay replay(std::unique_ptr<TReplaySource>(reader(bytes)), speed,
                              [&](const TCapturedLine&) { ++received; });
        replay.SetClock([&] { return now; });
        replay.Start();
        replay.Pump();
        QCOMPARE(received, 1);
        now += 1000;
        replay.Pump();
        QCOMPARE(received, afterOneSecond);
        now += qint64(10000 / speed);
        replay.Pump();
        QCOMPARE(received, 114);
        QVERIFY(!replay.Running());
    }

    void aLogThroughTheWindowIsDecoded()
    {
        QTemporaryDir dir;
        TCommandLine commandLine;
        commandLine.ReplayFile = writeFile(dir, "station.spy", "<hex data>\n" + groupLog("RADIO 7 "));
        commandLine.ReplaySpeed = 0;
        commandLine.SpeedGiven = true;
        TCaptureSession session;
        QCOMPARE(session.Open(commandLine), 0);
        TfrmMain w;
        session.StartReplay(w);
        QTRY_COMPARE(w.mmLabelPS->Caption(), QByteArray("RADIO 7 "));
        QVERIFY(w.ReceiverShown());
        QVERIFY(w.Image1->Indicators().has_value());
    }

    // A capture of a groups port replays as groups while the Devices
    // section still says so; the same lines of a commands port are commands.
    void aCaptureOfAGroupsPortReplaysAsGroups_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("groups port") << "groups:udp:127.0.0.1:4003" << true;
        QTest::newRow("commands port") << "udp:127.0.0.1:4003" << false;
    }
    void aCaptureOfAGroupsPortReplaysAsGroups()
    {
        QFETCH(QString, value);
        QFETCH(bool, decoded);
        TSerialTestSetup setup;
        setup.Map(47, value);
        QByteArray capture;
        for (const TRdsGroup& g : Groups::Ps(kPi, QStringLiteral("RADIO 7 ")))
            capture += FormatCaptureLine({{1797166987123, 60}, 47, FormatGroupLine(g)}) + '\n';
        capture += FormatCaptureLine({{1797166987123, 60}, 47, "PS=AFTER"}) + '\n';
        QTemporaryDir dir;
        TCommandLine commandLine;
        commandLine.ReplayFile = writeFile(dir, "groups.cap", capture);
        commandLine.ReplaySpeed = 0;
        commandLine.SpeedGiven = true;
        TCaptureSession session;
        QCOMPARE(session.Open(commandLine), 0);
        TfrmMain w;
        session.StartReplay(w);
        QTRY_VERIFY(!w.ReplayMain->Running());
        QCOMPARE(w.ReceiverShown(), decoded);
        QCOMPARE(w.RdsReceiverMain->Decoder().GroupsDecoded(), quint64(decoded ? 4 : 0));
        QCOMPARE(w.mmLabelPS->Caption(), decoded ? QByteArray("RADIO 7 ") : QByteArray("AFTER"));
    }
};

QTEST_MAIN(TestGroupLog)
#include "test_grouplog.moc"
