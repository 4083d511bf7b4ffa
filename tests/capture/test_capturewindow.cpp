// Capture and replay through the main window: what the framer delivers from
// a real pseudo-terminal is captured exactly, and a replay of that capture
// reaches WM_DATAPKT, the echo and the LED fields just as the port's lines
// did, with no port open.
#include "support/SerialTestKit.h"

#include "app/CaptureOptions.h"
#include "app/CommandLine.h"
#include "app/StopOnSignal.h"
#include "app/rdsMain.h"
#include "capture/CaptureReplay.h"
#include "capture/CaptureWriter.h"
#include "display/MMLedLabel.h"
#include "platform/base/AppPaths.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/system/TerminationSignals.h"
#include "platform/widgets/AdTerminal.h"
#include "support/PacketTap.h"
#include "support/TestHooks.h"

#include <QSignalSpy>
#include <QtTest>

#include <csignal>
#include <unistd.h>

namespace {
constexpr int kPort = 49;

TCaptureWriter* openWriter(const QString& path)
{
    QString error;
    auto writer = TCaptureWriter::Open(path, error);
    if (!writer)
        qFatal("cannot open %s: %s", qPrintable(path), qPrintable(error));
    // An hour: only the close can have written the lines.
    writer->SetFlushInterval(3600 * 1000);
    return writer.release();
}

QList<TCapturedLine> readCapture(const QString& path)
{
    QString error;
    auto reader = TCaptureReader::Open(path, error);
    QList<TCapturedLine> lines;
    for (auto e = reader->Next(); e.Kind == TCaptureReader::TEntry::TKind::Line; e = reader->Next())
        lines << e.Line;
    return lines;
}

QList<QByteArray> dataOf(const QList<TCapturedLine>& lines)
{
    QList<QByteArray> out;
    for (const TCapturedLine& l : lines)
        out << l.Data;
    return out;
}

// What a window shows: every terminal row, and the PS and RT texts.
QList<QByteArray> shown(const TfrmMain& w)
{
    QList<QByteArray> out;
    const TTerminalBuffer& terminal = w.AdTerminalMain->Buffer();
    for (int i = 0; i < terminal.RowCount(); ++i)
        out << terminal.Row(i).toByteArray();
    out << w.mmLabelPS->Caption() << w.mmLabelRT->Caption();
    return out;
}
} // namespace

class TestCaptureWindow : public QObject {
    Q_OBJECT
private slots:
    void aCaptureReplaysTheSameLinesByteForByte_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("PS and RT") << QByteArray("PS=RADIO 7\rTEXT=Hello from the bench\r")
                                   << QList<QByteArray>{"PS=RADIO 7", "TEXT=Hello from the bench"};
        QTest::newRow("CR LF sender") << QByteArray("PS=ONE\r\nTEXT=two\r\n")
                                      << QList<QByteArray>{"PS=ONE", "\nTEXT=two"};
        QTest::newRow("NUL and 0xFF") << QByteArray("RT1=a\0b\xff\r\0\r", 11)
                                      << QList<QByteArray>{QByteArray("RT1=a\0b\xff", 8), QByteArray(1, '\0')};
        QTest::newRow("blanks, backslashes, empty lines")
            << QByteArray("  PS=\\x41  \r\r\"\"\r") << QList<QByteArray>{"  PS=\\x41  ", "", "\"\""};
    }
    void aCaptureReplaysTheSameLinesByteForByte()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QList<QByteArray>, lines);
        TSerialTestSetup setup;
        const QString captured = setup.Folder() + "/captured.cap";
        const QString recaptured = setup.Folder() + "/recaptured.cap";
        QStringList errors;
        const auto sink = Hooks::ErrorSink([&](const QString& m) { errors << m; });

        // Received from a port, captured.
        QList<QByteArray> live;
        {
            TPtyPair pty;
            setup.Map(kPort, pty.SlavePath());
            TfrmMain w;
            TPacketTap tap(&w);
            w.StartCapture(openWriter(captured));
            w.ApdComPortMain->SetComNumber(kPort);
            w.OpenPort();
            pty.Send(sent);
            QTRY_COMPARE(tap.lines, lines);
            live = shown(w);
            QVERIFY(w.close()); // the stop sequence flushes the capture
        }
        const QList<TCapturedLine> first = readCapture(captured);
        QCOMPARE(dataOf(first), lines);
        for (const TCapturedLine& l : first)
            QCOMPARE(l.Port, quint16(kPort));

        // Replayed as fast as possible into a fresh window while capturing
        // again; the port stays closed.
        {
            TfrmMain w;
            TPacketTap tap(&w);
            w.StartCapture(openWriter(recaptured));
            QString error;
            auto* replay = new TCaptureReplay(TCaptureReader::Open(captured, error), 0.0,
                                              [&w](const TCapturedLine& l) { w.HandOverLine(l.Port, l.Data); });
            QSignalSpy finished(replay, &TCaptureReplay::Finished);
            w.StartReplay(replay);
            QTRY_COMPARE(finished.size(), 1);
            QTRY_COMPARE(tap.lines, lines);
            QVERIFY(!w.ApdComPortMain->Open());
            QCOMPARE(shown(w), live);
            QVERIFY(w.close());
        }
        const QList<TCapturedLine> second = readCapture(recaptured);
        QCOMPARE(dataOf(second), lines);
        for (const TCapturedLine& l : second)
            QCOMPARE(l.Port, quint16(kPort)); // the port the line first came from
        QVERIFY(errors.isEmpty());
    }

    void aCloseThatFailsKeepsCapturing()
    {
        TSerialTestSetup setup;
        const QString path = setup.Folder() + "/a.cap";
        QStringList errors;
        const auto sink = Hooks::ErrorSink([&](const QString& m) { errors << m; });
        TfrmMain w;
        w.StartCapture(openWriter(path));
        // The settings cannot be saved where a folder stands in the way: the
        // window stays open, and so does the capture.
        const QString settings = TAppPaths::Current().SettingsFile();
        QFile::remove(settings);
        QVERIFY(QDir().mkpath(settings));
        QVERIFY(!w.close());
        QVERIFY(QDir().rmdir(settings));
        QCOMPARE(errors.size(), 1);
        w.HandOverLine(7, "PS=STILL");
        QVERIFY(w.close());
        QCOMPARE(dataOf(readCapture(path)), QList<QByteArray>{"PS=STILL"});
    }

    // The stop sequence writes the capture first, before the close waits
    // and the settings save: a second stop signal in the wait, which ends
    // the program at once, finds the lines in the file.
    void theStopSequenceWritesTheCaptureFirst()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        const QString path = setup.Folder() + "/a.cap";
        TfrmMain w;
        w.StartCapture(openWriter(path));
        w.ApdComPortMain->SetComNumber(kPort);
        w.OpenPort();
        w.HandOverLine(kPort, "PS=BEFORE");
        QList<QByteArray> inTheCloseWait = {"<no close wait>"};
        const auto during = Hooks::DuringNextWait([&] { inTheCloseWait = dataOf(readCapture(path)); });
        QVERIFY(w.close());
        QCOMPARE(inTheCloseWait, QList<QByteArray>{"PS=BEFORE"});
        QCOMPARE(dataOf(readCapture(path)), QList<QByteArray>{"PS=BEFORE"});
    }

    // A stop signal closes the window through the stop sequence: the
    // capture is flushed and closed as by File > Exit.
    void aStopSignalFlushesTheCapture()
    {
        TSerialTestSetup setup;
        const QString path = setup.Folder() + "/a.cap";
        TTerminationSignals stop;
        TfrmMain w;
        CloseOnStopSignal(stop, w);
        w.StartCapture(openWriter(path));
        w.show();
        w.HandOverLine(7, "PS=LAST");
        ::raise(SIGTERM);
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(stop.Received(), SIGTERM);
        QVERIFY(!w.CaptureMain->Capturing());
        QCOMPARE(dataOf(readCapture(path)), QList<QByteArray>{"PS=LAST"});
    }

    void withoutTheOptionsNothingIsAdded()
    {
        TCaptureSession session;
        QCOMPARE(session.Open(TCommandLine()), 0);
        TfrmMain w;
        session.StartCapture(w);
        session.StartReplay(w);
        QVERIFY(!w.CaptureMain);
        QVERIFY(!w.ReplayMain);
        QVERIFY(w.findChildren<TCaptureWriter*>().isEmpty());
        QVERIFY(w.findChildren<TCaptureReplay*>().isEmpty());
    }

    // A capture that can no longer be written is reported once, in a box
    // after the hand-over, and the window goes on receiving.
    void aCaptureThatFailsIsReportedOnce()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("night"));
        TCommandLine commandLine;
        commandLine.CaptureFile = dir.filePath("night/a.cap");
        QStringList errors;
        const auto sink = Hooks::ErrorSink([&](const QString& m) { errors << m; });
        TCaptureSession session;
        QCOMPARE(session.Open(commandLine), 0);
        TfrmMain w;
        TPacketTap tap(&w);
        session.StartCapture(w);
        QVERIFY(QDir(dir.filePath("night")).removeRecursively());
        w.HandOverLine(7, "PS=ONE");
        w.CaptureMain->Flush();
        QVERIFY(errors.isEmpty()); // not inside the hand-over
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors[0],
                 QStringLiteral("Capture to %1 stopped: the file went away and cannot be made again: No "
                                "such file or directory. Dialmira goes on without capturing.")
                     .arg(commandLine.CaptureFile));
        w.HandOverLine(7, "PS=TWO");
        w.CaptureMain->Flush();
        QTRY_COMPARE(tap.lines, (QList<QByteArray>{"PS=ONE", "PS=TWO"}));
        QCOMPARE(errors.size(), 1);
    }

    // One file for both options is a mistake of the command line, told
    // before the display is looked for: by one name (the file need not be
    // there), by two, or through a link.
    void oneFileForBothIsRefusedBeforeTheDisplay_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::addColumn<QString>("replay");
        QTest::addColumn<bool>("refused");
        QTest::newRow("one name, no file yet") << "new.cap"
                                               << "new.cap" << true;
        QTest::newRow("two names") << "folder/../old.cap"
                                   << "old.cap" << true;
        QTest::newRow("a hard link") << "link.cap"
                                     << "old.cap" << true;
        QTest::newRow("two files") << "new.cap"
                                   << "old.cap" << false;
        QTest::newRow("replay only") << ""
                                     << "old.cap" << false;
    }
    void oneFileForBothIsRefusedBeforeTheDisplay()
    {
        QFETCH(QString, capture);
        QFETCH(QString, replay);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QFile old(dir.filePath("old.cap"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(::link(QFile::encodeName(dir.filePath("old.cap")).constData(),
                        QFile::encodeName(dir.filePath("link.cap")).constData()),
                 0);
        TCommandLine commandLine;
        commandLine.CaptureFile = capture.isEmpty() ? QString() : dir.filePath(capture);
        commandLine.ReplayFile = dir.filePath(replay);
        RefuseOneFileForBoth(commandLine);
        QCOMPARE(commandLine.Action, refused ? TCommandLine::TAction::Refuse : TCommandLine::TAction::Run);
        QCOMPARE(commandLine.Error,
                 refused
                     ? QStringLiteral("'--capture' and '--replay' name the same file '%1'").arg(commandLine.CaptureFile)
                     : QString());
        QVERIFY(!QFile::exists(dir.filePath("new.cap")));
    }

    // The files are opened before the window exists; the exit status tells
    // the two kinds of trouble apart.
    void theSessionRefusesFilesItCannotUse_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::addColumn<QString>("replay");
        QTest::addColumn<int>("status");
        QTest::newRow("both fine") << "new.cap"
                                   << "old.cap" << 0;
        QTest::newRow("a capture file in a missing folder") << "missing/new.cap"
                                                            << "" << 1;
        QTest::newRow("a capture file that is a folder") << "folder"
                                                         << "" << 1;
        QTest::newRow("a missing replay file") << ""
                                               << "missing.cap" << 1;
        QTest::newRow("a replay file that is a folder") << ""
                                                        << "folder" << 1;
        QTest::newRow("one file for both") << "old.cap"
                                           << "old.cap" << 2;
        QTest::newRow("one file by two names") << "./folder/../old.cap"
                                               << "old.cap" << 2;
        QTest::newRow("one file by a hard link") << "link.cap"
                                                 << "old.cap" << 2;
    }
    void theSessionRefusesFilesItCannotUse()
    {
        QFETCH(QString, capture);
        QFETCH(QString, replay);
        QFETCH(int, status);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QFile old(dir.filePath("old.cap"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(::link(QFile::encodeName(dir.filePath("old.cap")).constData(),
                        QFile::encodeName(dir.filePath("link.cap")).constData()),
                 0);
        TCommandLine commandLine;
        commandLine.CaptureFile = capture.isEmpty() ? QString() : dir.filePath(capture);
        commandLine.ReplayFile = replay.isEmpty() ? QString() : dir.filePath(replay);
        TCaptureSession session;
        QCOMPARE(session.Open(commandLine), status);
        // A capture file is made only when everything could be opened.
        QCOMPARE(QFile::exists(dir.filePath("new.cap")), status == 0);
    }
};

QTEST_MAIN(TestCaptureWindow)
#include "test_capturewindow.moc"
