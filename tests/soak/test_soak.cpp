// A long stream through a real pseudo-terminal into the main window: every
// line reaches WMDataPacket whole and in order, the window ends up showing
// the last PS and RT sent, the echo holds one terminal row per line, memory
// stays flat once the stream is under way, and the window closes cleanly so
// that LeakSanitizer (in the sanitizer build) finds nothing left over.
#include "support/SerialTestKit.h"

#include "app/rdsMain.h"
#include "display/MMLedLabel.h"
#include "handover/DataPacket.h"
#include "platform/base/Errors.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/widgets/AdTerminal.h"
#include "support/TestHooks.h"

#include <QtTest>

#include <atomic>
#include <poll.h>
#include <thread>

// AddressSanitizer holds freed memory back in a quarantine (256 MB by
// default) to catch use after free; until it is full, the resident size
// grows with every allocation whether or not anything leaks. A small
// quarantine fills within the first lines, so growth after that is ours.
// The ASAN_OPTIONS of the environment still apply on top of this.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }
#endif
#endif

namespace {
constexpr int kPort = 49;
constexpr qint64 kLines = DIALMIRA_SOAK_LINES;
// Resident memory is measured first once this many lines have been handled:
// by then every buffer and cache has reached its working size.
constexpr qint64 kWarmLines = std::min<qint64>(100000, kLines / 4);
// What the resident size may still move after that: allocator noise, far
// below what a few bytes kept per line would add up to.
constexpr long kFlatKb = 8 * 1024;

// Line i of the stream: a PS, an RT in both forms, or a line the receiver
// only echoes; each ends with its number, and fits one terminal row.
QByteArray SoakLine(qint64 i)
{
    const QByteArray n = QByteArray::number(i).rightJustified(7, '0');
    switch (i % 4) {
    case 0: return "TEXT=Soak RadioText, the quick brown fox jumps over #" + n;
    case 1: return "PS=S" + n;
    case 2: return "RT=8,0,Soak RadioText over the short form, line #" + n;
    default: return "PI=D3C3,TA=0,TP=1,PTY=10,CT=2024-05-01T12:00:00,line #" + n;
    }
}
// The last line of the stream of a kind (its number modulo 4).
qint64 LastOfKind(int kind)
{
    qint64 i = kLines - 1;
    while (i % 4 != kind)
        --i;
    return i;
}

long ResidentKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// Checks each WM_DATAPKT as the window receives it: the next number, whole.
class TSequenceTap : public QObject {
public:
    explicit TSequenceTap(TfrmMain* w) { w->DataPacketQueue->installEventFilter(this); }
    qint64 received = 0;
    qint64 wrong = 0;
    QByteArray firstWrong;
    long warmKb = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != WM_DATAPKT)
            return false;
        const QByteArray& line = static_cast<TDataPacketEvent*>(e)->LParam->Data;
        if (line != SoakLine(received) && wrong++ == 0)
            firstWrong = line;
        if (++received == kWarmLines)
            warmKb = ResidentKb();
        return false;
    }
};

// Writes the whole stream into the master side, as fast as the reader takes
// it; gives up when told to stop.
class TStreamWriter {
public:
    explicit TStreamWriter(int master) : master_(master)
    {
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] { Run(); });
    }
    ~TStreamWriter()
    {
        stop_ = true;
        thread_.join();
    }
    bool Failed() const { return failed_; }

private:
    void Run()
    {
        QByteArray block;
        for (qint64 i = 0; i < kLines && !stop_; ++i) {
            block += SoakLine(i) + '\r';
            if (block.size() >= 16384 || i + 1 == kLines) {
                if (!WriteAll(block))
                    return;
                block.clear();
            }
        }
    }
    bool WriteAll(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            if (stop_)
                return false;
            const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd p{master_, POLLOUT, 0};
                ::poll(&p, 1, 100);
            } else {
                failed_ = true;
                return false;
            }
        }
        return true;
    }

    int master_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
    std::thread thread_;
};
} // namespace

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void streamArrivesWholeWithFlatMemory()
    {
        QStringList errors;
        {
            const auto sink = Hooks::ErrorSink([&](const QString& m) { errors << m; });
            TSerialTestSetup setup;
            TPtyPair pty;
            setup.Map(kPort, pty.SlavePath());
            TfrmMain window;
            window.ApdComPortMain->SetComNumber(kPort);
            window.show();
            TSequenceTap tap(&window);
            window.OpenPort();
            QVERIFY(window.ApdComPortMain->Open());

            QElapsedTimer clock;
            clock.start();
            {
                TStreamWriter writer(pty.Master());
                QTRY_VERIFY_WITH_TIMEOUT(tap.received == kLines || tap.wrong > 0 || writer.Failed(), 150000);
                QVERIFY(!writer.Failed());
            }
            const double secs = clock.elapsed() / 1000.0;
            QCOMPARE(tap.firstWrong, QByteArray());
            QCOMPARE(tap.wrong, 0);
            QCOMPARE(tap.received, kLines);

            // Handled, not just received: the fields show the last of each,
            // and the echo moved the terminal down one row per line.
            QCoreApplication::processEvents();
            const TTerminalBuffer& echo = window.AdTerminalMain->Buffer();
            QCOMPARE(echo.ScrolledRows() + echo.CursorRow(), kLines);
            QVERIFY(echo.ScreenRow(echo.CursorRow() - 1).startsWith(SoakLine(kLines - 1)));
            QCOMPARE(window.mmLabelPS->Caption(), SoakLine(LastOfKind(1)).mid(int(strlen("PS="))));
            const qint64 lastText = LastOfKind(0), lastRt = LastOfKind(2);
            QCOMPARE(window.mmLabelRT->Caption(),
                     lastText > lastRt ? ' ' + SoakLine(lastText).mid(int(strlen("TEXT=")))
                                       : ' ' + SoakLine(lastRt).mid(int(strlen("RT=8,0,"))));

            const long endKb = ResidentKb();
            qInfo("%lld lines in %.1f s (%.0f lines/s); resident after %lld lines %ld KB, after all %ld KB (%+ld KB)",
                  kLines, secs, kLines / secs, kWarmLines, tap.warmKb, endKb, endKb - tap.warmKb);
            QVERIFY2(endKb - tap.warmKb < kFlatKb,
                     qPrintable(QStringLiteral("resident memory grew by %1 KB").arg(endKb - tap.warmKb)));

            window.ClosePort();
            QVERIFY(!window.ApdComPortMain->Open());
        }
        QCOMPARE(errors, QStringList());
    }
};

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
