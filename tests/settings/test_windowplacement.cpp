#include "app/WindowPlacement.h"

#include <QtTest>

#include <climits>

using Monitors = QList<QRect>;
Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {
const QRect kWindow(0, 0, 610, 480); // the frame's size; its place varies per row
const Monitors kOne{QRect(0, 0, 1280, 1024)};
// A 1920 x 1080 monitor, another to its right, a third above-left of it.
const Monitors kThree{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), QRect(-1600, -900, 1600, 900)};
const std::optional<QPoint> kNoLeft;
} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void restoredPosition_data();
    void restoredPosition();
    void extremeOffsets_data();
    void extremeOffsets();
    void offsetOnItsMonitor_data();
    void offsetOnItsMonitor();
    void monitorHolding_data();
    void monitorHolding();
    void saveThenRestore_data();
    void saveThenRestore();
};

void TestWindowPlacement::restoredPosition_data()
{
    QTest::addColumn<Monitors>("monitors");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<int>("monitorNum");
    QTest::addColumn<std::optional<QPoint>>("offset");
    QTest::addColumn<QPoint>("expected");

    const QRect designed = kWindow.translated(218, 154);
    QTest::newRow("offset on monitor 0") << kOne << designed << 0 << std::optional(QPoint(100, 50)) << QPoint(100, 50);
    QTest::newRow("right edge one short of the monitor's")
        << kOne << designed << 0 << std::optional(QPoint(669, 0)) << QPoint(669, 0);
    QTest::newRow("right edge on the monitor's is pulled in")
        << kOne << designed << 0 << std::optional(QPoint(670, 0)) << QPoint(670, 0);
    QTest::newRow("right edge beyond") << kOne << designed << 0 << std::optional(QPoint(1000, 10)) << QPoint(670, 10);
    QTest::newRow("no clamping at the left")
        << kOne << designed << 0 << std::optional(QPoint(-300, 5)) << QPoint(-300, 5);
    QTest::newRow("no clamping above") << kOne << designed << 0 << std::optional(QPoint(5, -200)) << QPoint(5, -200);
    QTest::newRow("no clamping below") << kOne << designed << 0 << std::optional(QPoint(5, 5000)) << QPoint(5, 5000);
    QTest::newRow("second monitor's origin added")
        << kThree << designed << 1 << std::optional(QPoint(100, 40)) << QPoint(2020, 40);
    QTest::newRow("second monitor's right edge")
        << kThree << designed << 1 << std::optional(QPoint(900, 40)) << QPoint(1920 + 1280 - 610, 40);
    QTest::newRow("monitor left of and above the origin")
        << kThree << designed << 2 << std::optional(QPoint(10, 20)) << QPoint(-1590, -880);
    QTest::newRow("monitor number too large means monitor 0")
        << kThree << designed << 3 << std::optional(QPoint(10, 20)) << QPoint(10, 20);
    QTest::newRow("negative monitor number means monitor 0")
        << kThree << designed << -1 << std::optional(QPoint(10, 20)) << QPoint(10, 20);
    QTest::newRow("no Left: centred on monitor 0")
        << kOne << designed << 0 << kNoLeft << QPoint((1280 - 610) / 2, (1024 - 480) / 2);
    QTest::newRow("no Left: monitor number ignored")
        << kThree << designed << 1 << kNoLeft << QPoint((1920 - 610) / 2, (1080 - 480) / 2);
    QTest::newRow("no Left: monitor 0's origin not added")
        << Monitors{QRect(1920, 100, 1280, 1024), QRect(0, 0, 1920, 1080)} << designed << 0 << kNoLeft
        << QPoint(335, 272);
    QTest::newRow("no Left: division truncates toward zero")
        << Monitors{QRect(0, 0, 601, 475)} << designed << 0 << kNoLeft << QPoint(-4, -2);
    QTest::newRow("no monitors: frame stays")
        << Monitors{} << designed << 0 << std::optional(QPoint(1, 2)) << QPoint(218, 154);
}

void TestWindowPlacement::restoredPosition()
{
    QFETCH(Monitors, monitors);
    QFETCH(QRect, frame);
    QFETCH(int, monitorNum);
    QFETCH(std::optional<QPoint>, offset);
    QFETCH(QPoint, expected);
    QCOMPARE(WindowPlacement::RestoredPosition(monitors, frame, monitorNum, offset), expected);
}

// Stored offsets may be anything an int holds; the sums with a monitor's
// origin go beyond it, and the place that comes out is still a place a
// frame of this size can have.
void TestWindowPlacement::extremeOffsets_data()
{
    QTest::addColumn<int>("monitorNum");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QPoint>("expected");
    const int maxTop = INT_MAX - 480; // the frame's bottom edge is the last int
    QTest::newRow("Left 2^31 - 1: on the right edge") << 0 << QPoint(INT_MAX, 0) << QPoint(1920 - 610, 0);
    QTest::newRow("Left whose right edge is just past 2^31") << 0 << QPoint(INT_MAX - 609, 7) << QPoint(1310, 7);
    QTest::newRow("Left whose right edge is just below 2^31") << 0 << QPoint(INT_MAX - 611, 7) << QPoint(1310, 7);
    QTest::newRow("Left 2^31 - 1 on monitor 1") << 1 << QPoint(INT_MAX, 0) << QPoint(1920 + 1280 - 610, 0);
    QTest::newRow("Left -2^31") << 0 << QPoint(INT_MIN, 0) << QPoint(INT_MIN, 0);
    QTest::newRow("Left -2^31 on monitor 1") << 1 << QPoint(INT_MIN, 0) << QPoint(INT_MIN + 1920, 0);
    QTest::newRow("Left -2^31 on monitor 2, left of the origin") << 2 << QPoint(INT_MIN, 0) << QPoint(INT_MIN, -900);
    QTest::newRow("Left -2^31 + 1 on monitor 2") << 2 << QPoint(INT_MIN + 1, 5) << QPoint(INT_MIN, -895);
    QTest::newRow("Top 2^31 - 1") << 0 << QPoint(5, INT_MAX) << QPoint(5, maxTop);
    QTest::newRow("Top just above the last place") << 0 << QPoint(5, maxTop + 1) << QPoint(5, maxTop);
    QTest::newRow("Top at the last place") << 0 << QPoint(5, maxTop) << QPoint(5, maxTop);
    QTest::newRow("Top -2^31") << 0 << QPoint(5, INT_MIN) << QPoint(5, INT_MIN);
    QTest::newRow("Top -2^31 on monitor 2, above the origin") << 2 << QPoint(5, INT_MIN) << QPoint(-1595, INT_MIN);
    QTest::newRow("Top -2^31 + 900 on monitor 2") << 2 << QPoint(5, INT_MIN + 900) << QPoint(-1595, INT_MIN);
    QTest::newRow("both 2^31 - 1 on monitor 1") << 1 << QPoint(INT_MAX, INT_MAX) << QPoint(2590, maxTop);
}

void TestWindowPlacement::extremeOffsets()
{
    QFETCH(int, monitorNum);
    QFETCH(QPoint, offset);
    QFETCH(QPoint, expected);
    const QPoint place = WindowPlacement::RestoredPosition(kThree, kWindow.translated(218, 154), monitorNum, offset);
    QCOMPARE(place, expected);
    const QRect frame = kWindow.translated(place);
    QCOMPARE(frame.size(), kWindow.size()); // its far edges are ints as well
}

void TestWindowPlacement::offsetOnItsMonitor_data()
{
    QTest::addColumn<int>("monitorNum");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("on monitor 1") << 1 << QPoint(2000, 30) << QPoint(80, 30);
    QTest::newRow("on monitor 2") << 2 << QPoint(-1500, -850) << QPoint(100, 50);
    QTest::newRow("far left of monitor 1") << 1 << QPoint(INT_MIN, 0) << QPoint(INT_MIN, 0);
    QTest::newRow("far right of monitor 2") << 2 << QPoint(INT_MAX - 610, INT_MAX - 480) << QPoint(INT_MAX, INT_MAX);
    QTest::newRow("far up the left of monitor 1") << 1 << QPoint(INT_MIN + 1920, INT_MIN) << QPoint(INT_MIN, INT_MIN);
}

void TestWindowPlacement::offsetOnItsMonitor()
{
    QFETCH(int, monitorNum);
    QFETCH(QPoint, place);
    QFETCH(QPoint, expected);
    QCOMPARE(WindowPlacement::OffsetOn(kThree[monitorNum], kWindow.translated(place)), expected);
}

void TestWindowPlacement::monitorHolding_data()
{
    QTest::addColumn<Monitors>("monitors");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<int>("expected");
    QTest::newRow("wholly on monitor 0") << kThree << QPoint(100, 100) << 0;
    QTest::newRow("wholly on monitor 1") << kThree << QPoint(2000, 100) << 1;
    QTest::newRow("wholly on monitor 2") << kThree << QPoint(-1000, -800) << 2;
    QTest::newRow("straddling, more on 0") << kThree << QPoint(1920 - 400, 100) << 0;
    QTest::newRow("straddling, more on 1") << kThree << QPoint(1920 - 200, 100) << 1;
    QTest::newRow("straddling evenly: the first")
        << Monitors{QRect(0, 0, 1000, 1000), QRect(1000, 0, 1000, 1000)} << QPoint(1000 - 305, 0) << 0;
    QTest::newRow("on none, nearest is 1") << kThree << QPoint(3300, 100) << 1;
    QTest::newRow("on none, below monitor 0") << kThree << QPoint(500, 1200) << 0;
    QTest::newRow("on none, below monitor 1's bottom but beside 0's") << kThree << QPoint(2500, 1050) << 1;
    QTest::newRow("on none, far above-left: nearest is 2") << kThree << QPoint(-3000, -3000) << 2;
    QTest::newRow("no monitors") << Monitors{} << QPoint(0, 0) << 0;
    QTest::newRow("on none, at the far corner of the int range") << kThree << QPoint(INT_MAX - 610, INT_MAX - 480) << 1;
    QTest::newRow("on none, at the near corner of the int range") << kThree << QPoint(INT_MIN, INT_MIN) << 2;
}

void TestWindowPlacement::monitorHolding()
{
    QFETCH(Monitors, monitors);
    QFETCH(QPoint, place);
    QFETCH(int, expected);
    QCOMPARE(WindowPlacement::MonitorHolding(monitors, kWindow.translated(place)), expected);
}

void TestWindowPlacement::saveThenRestore_data()
{
    QTest::addColumn<QPoint>("closedAt");
    QTest::addColumn<QPoint>("comesBackAt");
    QTest::newRow("on monitor 0") << QPoint(218, 154) << QPoint(218, 154);
    QTest::newRow("on monitor 1") << QPoint(2100, 300) << QPoint(2100, 300);
    QTest::newRow("on monitor 2") << QPoint(-1500, -850) << QPoint(-1500, -850);
    QTest::newRow("beyond monitor 1's right edge") << QPoint(2800, 300) << QPoint(1920 + 1280 - 610, 300);
    QTest::newRow("partly beyond monitor 0's left edge") << QPoint(-100, 300) << QPoint(-100, 300);
    QTest::newRow("partly above monitor 1") << QPoint(2000, -100) << QPoint(2000, -100);
    QTest::newRow("partly below monitor 0") << QPoint(100, 900) << QPoint(100, 900);
}

void TestWindowPlacement::saveThenRestore()
{
    QFETCH(QPoint, closedAt);
    QFETCH(QPoint, comesBackAt);
    const QRect closed = kWindow.translated(closedAt);
    const int n = WindowPlacement::MonitorHolding(kThree, closed);
    const QPoint offset = closed.topLeft() - kThree[n].topLeft(); // "Left" and "Top"
    QCOMPARE(WindowPlacement::RestoredPosition(kThree, kWindow.translated(218, 154), n, offset), comesBackAt);
}

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "test_windowplacement.moc"
