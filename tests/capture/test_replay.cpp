// Replay: the schedule at a speed factor, and the replay driven by a clock
// the test steps, lines handed over in slices from the event loop.
#include "capture/CaptureReplay.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Every generated line is stamped at this base plus its offset, so only the offsets between lines
// matter to the schedule.
constexpr qint64 kStart = 1797166987123;

// Builds capture text with one formatted line per entry, all on the same port; the malformed-line
// test relies on that port appearing as COM45 in the formatted text.
QByteArray capture(const QList<std::pair<qint64, QByteArray>>& lines)
{
    QByteArray file;
    for (const auto& [offsetMs, data] : lines)
        file += FormatCaptureLine({{kStart + offsetMs, 60}, 45, data});
    return file;
}

// Opens an in-memory buffer read-only and hands its ownership to the reader, so the replay reads
// the bytes without touching the disk.
std::unique_ptr<TCaptureReader> reader(const QByteArray& file)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(file);
    buffer->open(QIODevice::ReadOnly);
    return std::make_unique<TCaptureReader>(std::move(buffer));
}

// A replay with a clock the test sets, collecting what it hands over.
struct TReplayRig {
    // The replay reads this through the clock set in the constructor; tests advance it by hand to
    // make lines due.
    qint64 now = 5000; // any start
    QList<QByteArray> received;
    // Declared after now and received, so both are built before the replay can call back into them
    // and are destroyed after it.
    TCaptureReplay replay;

    TReplayRig(const QByteArray& file, double speed)
        : replay(reader(file), speed, [this](const TCapturedLine& line) { received << line.Data; })
    {
        replay.SetClock([this] { return now; });
    }
};
} // namespace

class TestReplay : public QObject {
    Q_OBJECT
private slots:
    // Due times are the distance from the first captured time divided by the speed. For example,
    // at speed 2 the gaps 500 and 2000 become 250 and 1000, and speed 0 makes every line due at
    // once.
    void scheduleKeepsThePaceAtTheSpeedFactor_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<QList<qint64>>("captured");
        QTest::addColumn<QList<qint64>>("due");
        const QList<qint64> captured = {1000, 1500, 1500, 3000};
        QTest::newRow("as captured") << 1.0 << captured << QList<qint64>{0, 500, 500, 2000};
        QTest::newRow("twice as fast") << 2.0 << captured << QList<qint64>{0, 250, 250, 1000};
        QTest::newRow("half as fast") << 0.5 << captured << QList<qint64>{0, 1000, 1000, 4000};
        QTest::newRow("as fast as possible") << 0.0 << captured << QList<qint64>{0, 0, 0, 0};
        // A time earlier than the one before it keeps the previous due of 0. Later lines then
        // count from the earlier time: 700 is 200 after 500, and 10000 is 9500.
        QTest::newRow("the clock set back")
            << 1.0 << QList<qint64>{1000, 500, 700, 10000} << QList<qint64>{0, 0, 200, 9500};
        // At a tiny speed the scaled gap is far beyond any representable delay, so the due is
        // expected to clamp to kLatestDueMs.
        QTest::newRow("a gap of ten thousand years") << 1e-9 << QList<qint64>{-62135596800000, 253402300799999}
                                                     << QList<qint64>{0, TReplaySchedule::kLatestDueMs};
    }
    void scheduleKeepsThePaceAtTheSpeedFactor()
    {
        QFETCH(double, speed);
        QFETCH(QList<qint64>, captured);
        QFETCH(QList<qint64>, due);
        TReplaySchedule schedule(speed);
        QList<qint64> got;
        // The same schedule object is fed every time in order, so each due can depend on the lines
        // before it.
        for (qint64 at : captured)
            got << schedule.DueAt(at);
        QCOMPARE(got, due);
    }

    void linesComeWhenTheyAreDue()
    {
        TReplayRig rig(capture({{0, "PS=ONE"}, {1000, "TEXT=two"}, {1000, "TEXT=three"}, {3000, "PS=FOUR"}}), 1.0);
        QSignalSpy finished(&rig.replay, &TCaptureReplay::Finished);
        rig.replay.Start();
        QCOMPARE(rig.replay.WaitingMs(), 0); // the first line comes from the event loop
        // With the test's clock unchanged, this first pump hands over only the line due at 0. The
        // two lines at 1000 stay waiting.
        rig.replay.Pump();
        QCOMPARE(rig.received, QList<QByteArray>{"PS=ONE"});
        QCOMPARE(rig.replay.WaitingMs(), 1000);
        rig.now += 999;
        rig.replay.Pump();
        QCOMPARE(rig.received.size(), 1);
        QCOMPARE(rig.replay.WaitingMs(), 1);
        rig.now += 1;
        // Both lines captured at the same moment come out in one pump, in file order.
        rig.replay.Pump();
        QCOMPARE(rig.received, (QList<QByteArray>{"PS=ONE", "TEXT=two", "TEXT=three"}));
        QCOMPARE(rig.replay.WaitingMs(), 2000);
        // Running late never drops a line; everything past due is handed over at once.
        rig.now += 5000; // late: the last line comes at once
        rig.replay.Pump();
        QCOMPARE(rig.received.size(), 4);
        QCOMPARE(finished.size(), 1);
        // An empty message in the finished signal marks an ending without an error.
        QCOMPARE(finished[0][0].toString(), QString());
        QCOMPARE(rig.replay.WaitingMs(), -1);
        QVERIFY(!rig.replay.Running());
    }

    void aFasterReplayWaitsLess()
    {
        // At speed 4 the one-second gap shrinks to 1000 / 4 = 250 ms.
        TReplayRig rig(capture({{0, "A"}, {1000, "B"}}), 4.0);
        rig.replay.Start();
        rig.replay.Pump();
        QCOMPARE(rig.replay.WaitingMs(), 250);
    }

    void malformedLinesAreReportedWithTheirNumberAndSkipped()
    {
        const QByteArray file = capture({{0, "PS=ONE"}}) + "PS=TWO\n# a comment\n" +
            capture({{0, "PS=THREE"}}).replace("COM45", "COM") + capture({{0, "PS=FOUR"}});
        TReplayRig rig(file, 1.0);
        QSignalSpy malformed(&rig.replay, &TCaptureReplay::Malformed);
        rig.replay.Start();
        rig.replay.Pump();
        QCOMPARE(rig.received, (QList<QByteArray>{"PS=ONE", "PS=FOUR"}));
        QCOMPARE(malformed.size(), 2);
        QCOMPARE(malformed[0][0].toLongLong(), 2);
        QCOMPARE(malformed[1][0].toLongLong(), 4);
        QCOMPARE(malformed[1][1].toString(),
                 QStringLiteral("the time must be followed by one blank and a port such as COM45"));
        QCOMPARE(rig.replay.LinesReplayed(), 2);
        QCOMPARE(rig.replay.LinesSkipped(), 2);
    }

    void asFastAsPossibleIsFedInSlices()
    {
        QList<std::pair<qint64, QByteArray>> lines;
        for (int i = 0; i < 3 * TCaptureReplay::kSliceEntries; ++i)
            lines.append({i * 1000, "RT1=" + QByteArray::number(i)});
        TReplayRig rig(capture(lines), 0.0);
        rig.replay.Start();
        // Even at speed 0, where every line is due, one pump stops after a single slice.
        rig.replay.Pump();
        QCOMPARE(rig.received.size(), TCaptureReplay::kSliceEntries);
        QCOMPARE(rig.replay.WaitingMs(), 0); // the rest after the event loop has run
    }

    // From the event loop with the real clock: other events run between two
    // slices, so the window paints and takes input while a replay pours in.
    void theEventLoopRunsBetweenSlices()
    {
        QList<std::pair<qint64, QByteArray>> lines;
        const int total = 20 * TCaptureReplay::kSliceEntries;
        for (int i = 0; i < total; ++i)
            lines.append({i, "TEXT=" + QByteArray::number(i)});
        QList<QByteArray> received;
        TCaptureReplay replay(reader(capture(lines)), 0.0, [&](const TCapturedLine& line) { received << line.Data; });
        QSignalSpy finished(&replay, &TCaptureReplay::Finished);
        QList<qint64> seenByOthers;
        QTimer other;
        connect(&other, &QTimer::timeout, [&] { seenByOthers << received.size(); });
        // A zero-interval timer samples how many lines have arrived each time the event loop gets
        // a turn.
        other.start(0);
        replay.Start();
        // This spins the event loop with the real clock, since no clock was set on this replay.
        QTRY_COMPARE(finished.size(), 1);
        other.stop();
        QCOMPARE(received.size(), total);
        // A sample strictly between none and all proves the timer ran while the replay was still
        // handing over lines.
        QVERIFY(std::any_of(seenByOthers.begin(), seenByOthers.end(), [&](qint64 n) { return n > 0 && n < total; }));
    }

    void stopHandsOverNothingMore()
    {
        TReplayRig rig(capture({{0, "PS=ONE"}, {10, "PS=TWO"}}), 1.0);
        rig.replay.Start();
        rig.replay.Pump();
        // After the stop, advancing the clock well past the second line's due must hand over
        // nothing.
        rig.replay.Stop();
        rig.now += 100;
        rig.replay.Pump();
        QCOMPARE(rig.received, QList<QByteArray>{"PS=ONE"});
        QCOMPARE(rig.replay.WaitingMs(), -1);
    }

    void aFileRemovedDuringTheReplayIsReplayedToTheEnd()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.cap");
        QList<std::pair<qint64, QByteArray>> lines;
        for (int i = 0; i < 20000; ++i) // more than the reader holds at once
            lines.append({i, "RT1=" + QByteArray::number(i)});
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(capture(lines));
        }
        QString error;
        auto fileReader = TCaptureReader::Open(path, error);
        QVERIFY(fileReader);
        int received = 0;
        TCaptureReplay replay(std::move(fileReader), 0.0, [&](const TCapturedLine&) { ++received; });
        replay.Start();
        // The first slice is taken before removal, so the remaining lines must come through the
        // reader's already open handle.
        replay.Pump();
        QVERIFY(QFile::remove(path));
        QSignalSpy finished(&replay, &TCaptureReplay::Finished);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(received, 20000);
    }
};

QTEST_GUILESS_MAIN(TestReplay)
#include "test_replay.moc"
