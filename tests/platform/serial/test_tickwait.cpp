// TickWait: its bounds, the events it dispatches, and quit requests.
#include "platform/serial/port/TickWait.h"
#include "support/TestHooks.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include <sys/resource.h>

namespace {
qint64 cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}
} // namespace

class TestTickWait : public QObject {
    Q_OBJECT
private slots:
    void nothingToWaitFor()
    {
        QElapsedTimer t;
        t.start();
        TickWait(0);
        TickWait(-5);
        QVERIFY(t.elapsed() < 20);
    }

    void waitsMoreThanNTicksAndAtMostOneMore_data()
    {
        QTest::addColumn<int>("tickMs");
        QTest::addColumn<int>("ticks");
        QTest::newRow("9 short ticks") << 10 << 9;
        QTest::newRow("3 real ticks") << 55 << 3;
    }
    void waitsMoreThanNTicksAndAtMostOneMore()
    {
        QFETCH(int, tickMs);
        QFETCH(int, ticks);
        const auto tick = Hooks::TickLength(tickMs);
        QElapsedTimer t;
        t.start();
        const qint64 cpuBefore = cpuMs();
        TickWait(ticks);
        const qint64 took = t.elapsed();
        QVERIFY2(took >= qint64(ticks) * tickMs, qPrintable(QString::number(took)));
        // A loaded machine may wake us a little late, never early.
        QVERIFY2(took <= qint64(ticks + 1) * tickMs + 30, qPrintable(QString::number(took)));
        // It blocks in the event loop instead of spinning.
        QVERIFY2(cpuMs() - cpuBefore < took / 2 + 5, qPrintable(QString::number(cpuMs() - cpuBefore)));
    }

    void dispatchesEventsMeanwhile()
    {
        const auto tick = Hooks::TickLength(5);
        int ran = 0;
        QTimer::singleShot(0, this, [&] { ++ran; });
        QMetaObject::invokeMethod(
            this, [&] { ++ran; }, Qt::QueuedConnection);
        TickWait(4);
        QCOMPARE(ran, 2);
    }

    // The seam for the interleavings: an action runs once, inside the next
    // wait only, and an error it raises goes to the error handler.
    void anActionRunsInsideTheNextWaitOnly()
    {
        const auto tick = Hooks::TickLength(2);
        QStringList errors;
        const auto sink = Hooks::ErrorSink([&](const QString& m) { errors << m; });
        int ran = 0;
        int loopLevel = -1;
        const auto action = Hooks::DuringNextWait([&] {
            ++ran;
            loopLevel = QThread::currentThread()->loopLevel();
            throw EComPort(QStringLiteral("failed inside the wait"));
        });
        QCOMPARE(ran, 0);
        TickWait(3);
        QCOMPARE(ran, 1);
        QCOMPARE(loopLevel, 1); // in the wait's own event loop
        QCOMPARE(errors, QStringList{"failed inside the wait"});
        TickWait(3);
        QCOMPARE(ran, 1);
    }

    void quitEndsTheWaitAndTheApplication_data()
    {
        QTest::addColumn<bool>("viaExit");
        QTest::addColumn<int>("code");
        QTest::newRow("exit(7)") << true << 7;
        QTest::newRow("quit()") << false << 0;
    }
    void quitEndsTheWaitAndTheApplication()
    {
        QFETCH(bool, viaExit);
        QFETCH(int, code);
        // A long wait inside the running application; a quit arrives.
        bool waitEnded = false;
        QElapsedTimer t;
        t.start();
        QTimer::singleShot(0, this, [&] {
            TickWait(100000);
            waitEnded = true;
        });
        QTimer::singleShot(20, this, [=] {
            if (viaExit)
                QCoreApplication::exit(code);
            else
                QCoreApplication::quit();
        });
        QCOMPARE(QCoreApplication::exec(), code);
        QVERIFY(waitEnded);
        QVERIFY(t.elapsed() < 5000);
    }

    void quitBeforeTheApplicationLoopStillEndsIt()
    {
        // Waits before the application's loop runs (opening the port while
        // the window is first shown) must not swallow a quit request.
        QTimer::singleShot(10, this, [] { QCoreApplication::exit(3); });
        QElapsedTimer t;
        t.start();
        TickWait(100000);
        QVERIFY(t.elapsed() < 5000);
        QTimer failsafe;
        bool lostQuit = false;
        failsafe.callOnTimeout([&] {
            lostQuit = true;
            QCoreApplication::exit(99);
        });
        failsafe.start(5000);
        QCOMPARE(QCoreApplication::exec(), 3);
        QVERIFY(!lostQuit);
    }
};

QTEST_MAIN(TestTickWait)
#include "test_tickwait.moc"
