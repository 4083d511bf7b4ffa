// The crash reporter, in child processes that really crash.
#include "platform/base/LastWords.h"
#include "platform/system/CrashReporter.h"

#include <QtTest>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
struct Outcome {
    int status = -1; // exit status, or -signal when killed by one
    QByteArray report;
};

// A duty that the crash must not lose, as a capture's unwritten lines.
void lastWord(void*) noexcept { (void)!write(STDERR_FILENO, "the last words\n", 15); }

// Forks a child that installs the reporter, registers a last word and then
// runs crash(); collects what it wrote to standard error and how it ended.
Outcome runCrashing(void (*crash)())
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        InstallCrashReporter();
        LastWords::Add(&lastWord, nullptr);
        crash();
        _exit(0); // not reached when the crash happens
    }
    close(pipeFds[1]);
    Outcome out;
    char buf[4096];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        out.report.append(buf, n);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return out;
}

[[noreturn]] void segfault()
{
    volatile int* nowhere = nullptr;
    *nowhere = 42;
    std::abort();
}
void abortNow() { std::abort(); }
void raiseBus() { raise(SIGBUS); }
void raiseFpe() { raise(SIGFPE); }
void raiseIll() { raise(SIGILL); }
void throwOut()
{
    // An exception that nothing catches, as one escaping Qt's event loop.
    auto thrower = []() noexcept(false) { throw std::runtime_error("settings store exploded"); };
    std::thread([&] { thrower(); }).join();
}
void terminateBare() { std::terminate(); }
} // namespace

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void fatalSignalsAreReported_data()
    {
        QTest::addColumn<void*>("crash");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGSEGV") << reinterpret_cast<void*>(&segfault) << int(SIGSEGV) << "SIGSEGV";
        QTest::newRow("SIGABRT") << reinterpret_cast<void*>(&abortNow) << int(SIGABRT) << "SIGABRT";
        QTest::newRow("SIGBUS") << reinterpret_cast<void*>(&raiseBus) << int(SIGBUS) << "SIGBUS";
        QTest::newRow("SIGFPE") << reinterpret_cast<void*>(&raiseFpe) << int(SIGFPE) << "SIGFPE";
        QTest::newRow("SIGILL") << reinterpret_cast<void*>(&raiseIll) << int(SIGILL) << "SIGILL";
    }
    void fatalSignalsAreReported()
    {
        QFETCH(void*, crash);
        QFETCH(int, signal);
        QFETCH(QString, name);
        const Outcome out = runCrashing(reinterpret_cast<void (*)()>(crash));
        QCOMPARE(out.status, 128 + signal);
        QVERIFY2(out.report.contains(
                     QStringLiteral("\ndialmira: crashed: fatal signal %1, %2").arg(signal).arg(name).toLatin1()),
                 out.report.constData());
        QVERIFY(out.report.contains("Backtrace:"));
        QVERIFY2(out.report.contains("test_crash"), out.report.constData()); // frames of this program
        // The report first, which the last words cannot spoil; then they are said.
        QVERIFY(out.report.endsWith("dialmira: end of the crash report\nthe last words\n"));
    }

    void escapedExceptionIsReported()
    {
        const Outcome out = runCrashing(&throwOut);
        QCOMPARE(out.status, CrashExitTerminate);
        QVERIFY2(out.report.contains("unhandled exception of type std::runtime_error: settings store exploded"),
                 out.report.constData());
        QVERIFY(out.report.contains("Backtrace:"));
        QVERIFY(out.report.endsWith("dialmira: end of the crash report\nthe last words\n"));
    }

    void terminateWithoutAnException()
    {
        const Outcome out = runCrashing(&terminateBare);
        QCOMPARE(out.status, CrashExitTerminate);
        QVERIFY(out.report.contains("std::terminate called without an exception"));
    }
};

QTEST_APPLESS_MAIN(TestCrash)
#include "test_crash.moc"
