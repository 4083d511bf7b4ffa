// The last words: each said once, whichever way out comes first; a word
// withdrawn is not said; exit() says those still registered. The ways out
// that are signals are tested where they are handled (tests/platform/system).
#include "platform/base/LastWords.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {
void count(void* said) noexcept { ++*static_cast<int*>(said); }

int toParent = -1;
void tell(void* text) noexcept
{
    const char* t = static_cast<const char*>(text);
    (void)!write(toParent, t, strlen(t));
}

// How a child that registered a word ends.
enum class TEnd { Exit, ExitAfterWithdrawing, BareExit };
} // namespace

Q_DECLARE_METATYPE(TEnd)

class TestLastWords : public QObject {
    Q_OBJECT
private slots:
    void eachWordIsSaidOnce()
    {
        int a = 0, b = 0;
        const int ha = LastWords::Add(&count, &a);
        const int hb = LastWords::Add(&count, &b);
        QVERIFY(ha && hb && ha != hb);
        LastWords::Say();
        LastWords::Say(); // a second way out finds nothing left
        QCOMPARE(a, 1);
        QCOMPARE(b, 1);
        LastWords::Withdraw(ha); // said already: nothing happens
        LastWords::Withdraw(hb);
        LastWords::Say();
        QCOMPARE(a, 1);
    }

    void aWithdrawnWordIsNotSaid()
    {
        int a = 0, b = 0;
        const int ha = LastWords::Add(&count, &a);
        const int hb = LastWords::Add(&count, &b);
        LastWords::Withdraw(ha);
        LastWords::Withdraw(ha); // twice: nothing more
        LastWords::Withdraw(0);
        LastWords::Say();
        QCOMPARE(a, 0);
        QCOMPARE(b, 1);
        LastWords::Withdraw(hb);
    }

    // The table is small and fixed (no allocation where words are said):
    // a duty it has no room for is refused with 0, and every place comes
    // back when its word is withdrawn.
    void theTableIsBoundedAndItsPlacesComeBack()
    {
        int said = 0;
        QList<int> handles;
        for (int h; handles.size() < 1000 && (h = LastWords::Add(&count, &said)) != 0;)
            handles << h;
        QVERIFY(handles.size() >= 8 && handles.size() < 1000);
        QCOMPARE(LastWords::Add(&count, &said), 0);
        for (int h : handles)
            LastWords::Withdraw(h);
        for (int round = 0; round < 3; ++round) {
            QList<int> again;
            for (qsizetype i = 0; i < handles.size(); ++i)
                again << LastWords::Add(&count, &said);
            QVERIFY(!again.contains(0));
            for (int h : again)
                LastWords::Withdraw(h);
        }
        LastWords::Say();
        QCOMPARE(said, 0);
    }

    void exitSaysWhatIsStillRegistered_data()
    {
        QTest::addColumn<TEnd>("end");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("exit(), as a library ends the process") << TEnd::Exit << QByteArray("last words\n");
        QTest::newRow("exit() after the duty was done") << TEnd::ExitAfterWithdrawing << QByteArray();
        QTest::newRow("_exit(): nothing runs") << TEnd::BareExit << QByteArray();
    }
    void exitSaysWhatIsStillRegistered()
    {
        QFETCH(TEnd, end);
        QFETCH(QByteArray, said);
        int fds[2];
        QCOMPARE(pipe(fds), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            toParent = fds[1];
            static char text[] = "last words\n";
            const int handle = LastWords::Add(&tell, text);
            if (end == TEnd::ExitAfterWithdrawing)
                LastWords::Withdraw(handle);
            if (end == TEnd::BareExit)
                _exit(3);
            std::exit(3);
        }
        close(fds[1]);
        QByteArray heard;
        char buf[256];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            heard.append(buf, n);
        close(fds[0]);
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 3);
        QCOMPARE(heard, said);
    }
};

QTEST_APPLESS_MAIN(TestLastWords)
#include "test_lastwords.moc"
