// The capture's real clock: the local time and its offset from UTC as the
// process's time zone gives them (TZ), in a fresh process for each zone, as
// the clock keeps its offset for a minute once looked up.
#include "capture/CaptureWriter.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
constexpr char kProbe[] = "--capture-clock";

// In the child: one line stamped by the real clock, as a capture writes it.
int probe()
{
    const QByteArray line = FormatCaptureLine({LocalTimeNow(), 1, "x"});
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    return 0;
}

// The offset of local time from UTC in zone at the instant epochMs, as the
// C library computes it, in minutes.
int offsetIn(const QByteArray& zone, qint64 epochMs)
{
    const QByteArray before = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    tzset();
    const time_t seconds = time_t(epochMs / 1000);
    tm local{};
    localtime_r(&seconds, &local);
    if (hadZone)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    tzset();
    return int(local.tm_gmtoff / 60);
}
} // namespace

class TestCaptureClock : public QObject {
    Q_OBJECT
private slots:
    void linesAreStampedWithTheLocalTimeAndItsOffset_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("offset"); // minutes east of UTC; the rule's when 0x7fff
        QTest::newRow("UTC") << QByteArray("UTC0") << 0;
        QTest::newRow("east, half an hour") << QByteArray("IST-5:30") << 330;
        QTest::newRow("west, half an hour") << QByteArray("NST3:30") << -210;
        QTest::newRow("east, three quarters") << QByteArray("<+1245>-12:45") << 765;
        QTest::newRow("summer time by a rule") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << 0x7fff;
        QTest::newRow("summer time, southern") << QByteArray("AEST-10AEDT,M10.1.0,M4.1.0/3") << 0x7fff;
    }
    void linesAreStampedWithTheLocalTimeAndItsOffset()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, offset);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TZ"), QString::fromLatin1(zone));
        child.setProcessEnvironment(env);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kProbe)});
        QVERIFY(child.waitForFinished(10000));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QCOMPARE(child.exitCode(), 0);
        const QByteArray text = child.readAllStandardOutput();
        QVERIFY2(text.endsWith('\n'), text.constData());

        const TCaptureParse stamped = ParseCaptureLine(QByteArrayView(text).chopped(1));
        QVERIFY2(stamped.Ok, qPrintable(stamped.Error));
        const qint64 at = stamped.Line.Time.EpochMs;
        QVERIFY2(at >= before && at <= after, text.constData());
        if (offset == 0x7fff)
            offset = offsetIn(zone, at);
        QCOMPARE(stamped.Line.Time.OffsetMinutes, offset);
        // The clock time written is the local one: UTC moved by the offset.
        QCOMPARE(text, FormatCaptureLine({{at, offset}, 1, "x"}));
    }
};

int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], kProbe) == 0)
        return probe();
    QCoreApplication app(argc, argv);
    TestCaptureClock test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_captureclock.moc"
