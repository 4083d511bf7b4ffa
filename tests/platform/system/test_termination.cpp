// Termination signals as requests to stop, and the line a start without a
// display ends with. The real executable meets both in tests/e2e.
#include "platform/base/LastWords.h"
#include "platform/system/EndingSignals.h"
#include "platform/system/NoDisplay.h"
#include "platform/system/TerminationSignals.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The action a signal has right now.
sighandler_t actionOf(int sig)
{
    struct sigaction now { };
    sigaction(sig, nullptr, &now);
    return now.sa_handler;
}

int toParent = -1;
void tell(void* text) noexcept
{
    const char* t = static_cast<const char*>(text);
    (void)!write(toParent, t, strlen(t));
}
} // namespace

class TestTermination : public QObject {
    Q_OBJECT
private slots:
    void aSignalBecomesOneStopRequest_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM (kill, logout)") << int(SIGTERM);
        QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
        QTest::newRow("SIGHUP (terminal closed)") << int(SIGHUP);
    }
    void aSignalBecomesOneStopRequest()
    {
        QFETCH(int, sig);
        const sighandler_t before = actionOf(sig); // the test framework's own
        {
            TTerminationSignals stop;
            QSignalSpy requested(&stop, &TTerminationSignals::StopRequested);
            QCOMPARE(stop.Received(), 0);
            QVERIFY(actionOf(sig) != before && actionOf(sig) != SIG_DFL);
            raise(sig); // the process goes on: the request waits for the event loop
            QCOMPARE(requested.count(), 0);
            QTRY_COMPARE(requested.count(), 1);
            QCOMPARE(requested.at(0).at(0).toInt(), sig);
            QCOMPARE(stop.Received(), sig);
        }
        // Gone: the action is what it was before.
        QVERIFY(actionOf(sig) == before);
        TTerminationSignals again; // and a new instance can take over
        QVERIFY(actionOf(sig) != before && actionOf(sig) != SIG_DFL);
    }

    // From the first request on, another stop signal ends the program at
    // once, as its default action would, after the last words; the stop
    // under way is not waited for.
    void aSecondSignalSaysTheLastWordsAndEnds_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("SIGINT twice (Ctrl+C, Ctrl+C)") << int(SIGINT) << int(SIGINT);
        QTest::newRow("SIGTERM, then SIGINT") << int(SIGTERM) << int(SIGINT);
        QTest::newRow("SIGHUP, then SIGTERM") << int(SIGHUP) << int(SIGTERM);
    }
    void aSecondSignalSaysTheLastWordsAndEnds()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            toParent = fds[1];
            TTerminationSignals stop;
            static char words[] = "last words\n";
            LastWords::Add(&tell, words);
            raise(first); // a request: the program goes on
            (void)!write(toParent, "still here\n", 11);
            raise(second);
            _exit(0); // not reached
        }
        close(fds[1]);
        QByteArray heard;
        char buf[256];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            heard.append(buf, n);
        close(fds[0]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), second);
        QCOMPARE(heard, QByteArray("still here\nlast words\n"));
    }

    // The other signals that end a process by default say the last words
    // and end it as they would have; one ignored at start stays ignored.
    void otherEndingSignalsSayTheLastWords_data()
    {
        QTest::addColumn<int>("sig");
        QTest::addColumn<bool>("ignored"); // ignored when the program starts
        QTest::newRow("SIGPIPE (a reader gone)") << int(SIGPIPE) << false;
        QTest::newRow("SIGALRM") << int(SIGALRM) << false;
        QTest::newRow("SIGUSR1") << int(SIGUSR1) << false;
        QTest::newRow("SIGUSR2, ignored at start") << int(SIGUSR2) << true;
    }
    void otherEndingSignalsSayTheLastWords()
    {
        QFETCH(int, sig);
        QFETCH(bool, ignored);
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            toParent = fds[1];
            // As a program starts: the test framework handles some of them.
            signal(sig, ignored ? SIG_IGN : SIG_DFL);
            SayLastWordsOnEndingSignals();
            static char words[] = "last words\n";
            LastWords::Add(&tell, words);
            raise(sig);
            (void)!write(toParent, "still here\n", 11);
            _exit(0);
        }
        close(fds[1]);
        QByteArray heard;
        char buf[256];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            heard.append(buf, n);
        close(fds[0]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        if (ignored) {
            QVERIFY(WIFEXITED(status));
            QCOMPARE(heard, QByteArray("still here\n"));
        } else {
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), sig);
            QCOMPARE(heard, QByteArray("last words\n"));
        }
    }

    void anIgnoredSignalStaysIgnored()
    {
        // As nohup starts a program.
        struct sigaction before { };
        sigaction(SIGHUP, nullptr, &before);
        signal(SIGHUP, SIG_IGN);
        {
            TTerminationSignals stop;
            QSignalSpy requested(&stop, &TTerminationSignals::StopRequested);
            QVERIFY(actionOf(SIGHUP) == SIG_IGN);
            raise(SIGHUP);
            QCoreApplication::processEvents();
            QCOMPARE(requested.count(), 0);
            QVERIFY(actionOf(SIGTERM) != SIG_DFL);
        }
        QVERIFY(actionOf(SIGHUP) == SIG_IGN);
        sigaction(SIGHUP, &before, nullptr);
    }

    void endAsReceivedReturnsWithoutARequest()
    {
        TTerminationSignals stop;
        stop.EndAsReceived(); // nothing asked to stop: still here
        QCOMPARE(stop.Received(), 0);
    }

    void noDisplayIsOneLine_data()
    {
        QTest::addColumn<QStringList>("qt");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("says"); // empty: Qt's own words stand
        const QString fatal = QStringLiteral("This application failed to start because no Qt platform plugin could be "
                                             "initialized. Reinstalling the application may fix this problem.");
        const QString xcb = QStringLiteral("could not connect to display ");
        QTest::newRow("DISPLAY not set") << QStringList{xcb, fatal} << ""
                                         << "(DISPLAY is not set)";
        QTest::newRow("no display, plugin only") << QStringList{fatal} << ""
                                                 << "(DISPLAY is not set)";
        QTest::newRow("display not running") << QStringList{xcb + QStringLiteral(":77"), fatal} << ":77"
                                             << "the display \":77\" cannot be reached";
        QTest::newRow("display set, plugin broken") << QStringList{QStringLiteral("Cannot load library"), fatal} << ":0"
                                                    << "";
        QTest::newRow("another fatal error") << QStringList{QStringLiteral("out of memory")} << ""
                                             << "";
    }
    void noDisplayIsOneLine()
    {
        QFETCH(QStringList, qt);
        QFETCH(QString, display);
        QFETCH(QString, says);
        const QString line = NoDisplayMessage(qt, display, QString());
        if (says.isEmpty()) {
            QCOMPARE(line, QString());
            return;
        }
        QVERIFY2(line.contains(says), qPrintable(line));
        QVERIFY2(line.contains(QLatin1String("start Dialmira from a desktop session")), qPrintable(line));
        QVERIFY(!line.contains(u'\n'));
    }
};

QTEST_GUILESS_MAIN(TestTermination)
#include "test_termination.moc"
