// What an engineer does with the window all day: the terminal's views, its
// scroll-back and clipboard through the window, and the status line under
// the terminal in each of its states, on real pseudo-terminals, a real
// loopback port, real capture files.
#include "app/StatusLine.h"
#include "app/rdsMain.h"
#include "capture/CaptureReader.h"
#include "capture/CaptureReplay.h"
#include "capture/CaptureWriter.h"
#include "platform/base/IniFile.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/widgets/AdTerminal.h"
#include "settings/SettingsFile.h"
#include "support/NetTestKit.h"
#include "support/SerialTestKit.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QtTest>

// Lets TFacts travel as a column value of the data-driven statusText test, since QTest::addColumn
// only takes types registered with the meta-type system.
Q_DECLARE_METATYPE(StatusLine::TFacts)

namespace {
// Port numbers show in the status text as "COM" plus this number, so every expected string below
// starts "COM49" where this constant is used.
constexpr int kPort = 49;
// The settings file section that holds the keys newKeysOnlyOnceChosen checks.
const QString kApp = QStringLiteral("Application");

// The text of every terminal row held, blanks at the end cut, empty rows
// at the end dropped.
QStringList terminalRows(const TAdTerminal& t)
{
    // Walks every row the buffer holds, scroll-back included, not just the visible screen, so
    // tests see all lines received so far.
    QStringList rows;
    for (int r = 0; r < t.Buffer().RowCount(); ++r)
        rows << TAdTerminal::RowText(t.Buffer().Row(r)).remove(QRegularExpression(QStringLiteral(" +$")));
    // The row under the last line received is where the cursor waits and is empty, so trailing
    // empty rows are dropped to compare only real lines.
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

// Reads the status line's full text from its tooltip rather than the label's own text.
QString status(const TfrmMain& w) { return w.LabelStatus->toolTip(); }

// Answers the capture dialog with a file, as the user would pick it.
class CaptureDialogAnswer : public QObject {
public:
    // Filters events for the whole application, so it sees the dialog however the window creates
    // it; the destructor removes the filter so later tests are not touched.
    explicit CaptureDialogAnswer(QString path) : path_(std::move(path)) { qApp->installEventFilter(this); }
    ~CaptureDialogAnswer() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Only the dialog with this object name is answered; any other shown widget passes through
        // untouched.
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("CaptureDialog")) {
            ++shown;
            auto* dialog = static_cast<QFileDialog*>(o);
            // Queued, so the answer runs once the dialog's own event loop is running; answering
            // inside the show event would accept a dialog that has not finished showing.
            QMetaObject::invokeMethod(
                this,
                [this, dialog = QPointer<QFileDialog>(dialog)] {
                    // The QPointer turns a dialog destroyed before the queued call runs into a
                    // no-op instead of a dangling pointer.
                    if (!dialog)
                        return;
                    dialog->selectFile(path_);
                    QMetaObject::invokeMethod(dialog, "accept"); // as the Save button does
                },
                Qt::QueuedConnection);
        }
        // Returning false lets the show event go on to the dialog as usual.
        return false;
    }

private:
    QString path_;
};

// Reads back a capture file as the list of line payloads it holds, stopping at the first entry
// that is not a line.
QList<QByteArray> capturedData(const QString& path)
{
    QString error;
    // No check of the reader here: the callers only pass files they have just written.
    auto reader = TCaptureReader::Open(path, error);
    QList<QByteArray> lines;
    for (auto e = reader->Next(); e.Kind == TCaptureReader::TEntry::TKind::Line; e = reader->Next())
        lines << e.Line.Data;
    return lines;
}

// Builds a capture time from milliseconds and a second field of 60; in
// statusLineShowsTheCaptureAndTheReplay the same instant shows 6 hours later with 60 than with
// -300, so that field acts as a minute offset.
TCaptureTime at(qint64 ms) { return {ms, 60}; }
} // namespace

class TestTerminalViews : public QObject {
    Q_OBJECT
private slots:
    // Each test starts without a settings file, so defaults apply and one test's saved choices
    // cannot leak into the next.
    void init() { SettingsFile::Remove(); }
    // Removing the file once more after the last test leaves no settings behind.
    void cleanupTestCase() { SettingsFile::Remove(); }

    void statusText_data()
    {
        QTest::addColumn<StatusLine::TFacts>("facts");
        QTest::addColumn<QString>("text");
        using namespace StatusLine;
        TFacts f;
        // Default facts: no port, closed, zero lines; the count word is plural for zero.
        QTest::newRow("nothing chosen") << f << QStringLiteral("no port chosen | closed | 0 lines received");
        f.Port = QStringLiteral("COM49 /dev/ttyUSB0 9600 8N1");
        f.State = TPortState::Open;
        f.Lines = 1;
        // One line gives the singular "line".
        QTest::newRow("open") << f << QStringLiteral("COM49 /dev/ttyUSB0 9600 8N1 | open | 1 line received");
        f.State = TPortState::Lost;
        f.CaptureFile = QStringLiteral("/tmp/bench/today.cap");
        f.CaptureBytes = 12700;
        // The capture part shows only the file name, not its directory; 12700 bytes / 1024 =
        // 12.402, shown to two decimals as 12.40 KiB.
        QTest::newRow("lost, capturing")
            << f
            << QStringLiteral("COM49 /dev/ttyUSB0 9600 8N1 | lost | 1 line received | capture today.cap 12.40 KiB");
        f = TFacts();
        f.Port = QStringLiteral("COM3");
        f.Replay = TReplayState::Running;
        // A running replay with no replay time yet reads "starting" instead of a timestamp.
        QTest::newRow("replay before its first line")
            << f << QStringLiteral("COM3 | closed | 0 lines received | replay starting");
        f.ReplayTime = TCaptureTime{1'700'000'000'123, -300};
        // The replay time is printed with milliseconds, shifted by the capture's own offset of
        // -300.
        QTest::newRow("replaying, in the capture's own time")
            << f << QStringLiteral("COM3 | closed | 0 lines received | replaying 2023-11-14 17:13:20.123");
        f.Replay = TReplayState::Finished;
        f.ReplayLines = 1;
        f.ReplaySkipped = 2;
        // Once finished, the replay part counts lines replayed and lines skipped, again with a
        // singular for one.
        QTest::newRow("finished") << f
                                  << QStringLiteral(
                                         "COM3 | closed | 0 lines received | replay finished: 1 line, 2 skipped");
    }
    void statusText()
    {
        QFETCH(StatusLine::TFacts, facts);
        QFETCH(QString, text);
        QCOMPARE(StatusLine::Text(facts), text);
    }

    void portText_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("hasLine");
        // A negative value becomes std::nullopt below, the case where the port has no sender count
        // to show.
        QTest::addColumn<int>("senders"); // -1: none
        QTest::addColumn<QString>("text");
        QTest::newRow("tty") << "/dev/ttyUSB0" << true << -1 << "COM45 /dev/ttyUSB0 19200 7E2";
        // A device string is shown as given, prefix and path alike.
        QTest::newRow("virtual") << "virtual /tmp/rds" << true << -1 << "COM45 virtual /tmp/rds 19200 7E2";
        // Network ports have no line settings, so baud, bits and parity are left out, and the
        // sender count follows instead.
        QTest::newRow("tcp") << "tcp 127.0.0.1:4001" << false << 2 << "COM45 tcp 127.0.0.1:4001, 2 senders";
        QTest::newRow("tcp, one sender") << "tcp [::1]:4001" << false << 1 << "COM45 tcp [::1]:4001, 1 sender";
        QTest::newRow("udp") << "udp 0.0.0.0:4001" << false << -1 << "COM45 udp 0.0.0.0:4001";
        // With no device string only the COM name remains, even though line settings exist.
        QTest::newRow("no device") << "" << true << -1 << "COM45";
    }
    void portText()
    {
        QFETCH(QString, device);
        QFETCH(bool, hasLine);
        QFETCH(int, senders);
        QFETCH(QString, text);
        TPortConfig c;
        c.Baud = 19200;
        c.DataBits = 7;
        c.Parity = pEven;
        c.StopBits = 2;
        QCOMPARE(StatusLine::PortText(45, device, hasLine, c, senders < 0 ? std::nullopt : std::optional<int>(senders)),
                 text);
    }

    // Open, lines received, closed, opened again, lost: the status line
    // follows the port by itself while it is shown.
    void statusLineFollowsASerialPort()
    {
        // Maps the COM number to the slave side of a real pseudo-terminal; the test plays the far
        // end through the master side.
        TSerialTestSetup setup;
        // Held by pointer so the master can be closed on its own later to make the port lost.
        auto pty = std::make_unique<TPtyPair>();
        setup.Map(kPort, pty->SlavePath());
        QStringList errors;
        const TScopedHook sink = Hooks::ErrorSink([&](const QString& m) { errors << m; });
        TfrmMain w;
        // Hidden until the user turns it on, since the menu item's trigger toggles it.
        QVERIFY(w.LabelStatus->isHidden());
        w.ApdComPortMain->SetComNumber(kPort);
        w.mnuStatusLine->trigger();
        QVERIFY(!w.LabelStatus->isHidden());
        // Before opening, the port name has no device, as the "no device" case of portText shows.
        QCOMPARE(status(w), QStringLiteral("COM49 | closed | 0 lines received"));

        w.OpenPort();
        const QString port = QStringLiteral("COM49 %1 9600 8N1").arg(pty->SlavePath());
        QTRY_COMPARE(status(w), port + " | open | 0 lines received");
        pty->Send("PS=ONE\rPS=TWO\r");
        // Two CR-ended lines make the count 2.
        QTRY_COMPARE(status(w), port + " | open | 2 lines received");
        w.ClosePort();
        // The line count survives closing and reopening; only the state word changes.
        QTRY_COMPARE(status(w), port + " | closed | 2 lines received");
        w.OpenPort();
        QTRY_COMPARE(status(w), port + " | open | 2 lines received");
        pty->CloseMaster();
        // Closing the master side while open turns the state to lost.
        QTRY_COMPARE(status(w), port + " | lost | 2 lines received");
        // Losing the port reports exactly one error through the hook, not one per status refresh.
        QCOMPARE(errors.size(), 1);
        // A shown status line is the only thing that wakes the window.
        w.mnuStatusLine->trigger();
        QVERIFY(w.LabelStatus->isHidden());
        // Hiding the status line also stops its timer, so the window does no periodic work for a
        // hidden label.
        QVERIFY(!w.StatusTimer->isActive());
    }

    void statusLineCountsTheSendersOfANetworkPort()
    {
        // Skips instead of failing where the loopback address cannot be used.
        if (!Net::AddressUsable("127.0.0.1"))
            QSKIP("no loopback");
        TSerialTestSetup setup;
        // A free local port, so parallel runs do not collide.
        const uint16_t listen = Net::FreePort();
        setup.Map(45, QStringLiteral("tcp:127.0.0.1:%1").arg(listen));
        TfrmMain w;
        w.ApdComPortMain->SetComNumber(45);
        w.SetStatusLineShown(true);
        w.OpenPort();
        const QString port = QStringLiteral("COM45 tcp 127.0.0.1:%1").arg(listen);
        // A network port starts with zero senders once listening.
        QTRY_COMPARE(status(w), port + ", 0 senders | open | 0 lines received");
        Net::TTcpSender a(listen), b(listen);
        QVERIFY(a.Send("PS=A\r"));
        QVERIFY(b.Send("PS=B\r"));
        // Each connected TCP peer counts as a sender; each sends one line, so lines and senders
        // both reach 2.
        QTRY_COMPARE(status(w), port + ", 2 senders | open | 2 lines received");
        b.Close();
        // A closed connection drops the count; the lines it sent still count.
        QTRY_COMPARE(status(w), port + ", 1 sender | open | 2 lines received");
        w.ClosePort();
        // After close the last known sender count stays in the text.
        QTRY_COMPARE(status(w), port + ", 1 sender | closed | 2 lines received");
    }

    void statusLineShowsTheCaptureAndTheReplay()
    {
        QTemporaryDir dir;
        const QString replayed = dir.filePath(QStringLiteral("in.cap"));
        {
            QFile f(replayed);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file to replay: a valid line, a line that is no capture line, and a line an hour
            // later.
            f.write(FormatCaptureLine({at(1'700'000'000'000), 5, "PS=FIRST"}));
            f.write("not a capture line\n");
            f.write(FormatCaptureLine({at(1'700'003'600'000), 5, "PS=LAST"}));
        }
        TfrmMain w;
        w.SetStatusLineShown(true);
        QString error;
        auto writer = TCaptureWriter::Open(dir.filePath(QStringLiteral("out.cap")), error);
        QVERIFY2(writer, qPrintable(error));
        // A flush interval of 1 makes the writer's byte count grow as lines arrive, so the status
        // line soon shows more than 0 bytes.
        writer->SetFlushInterval(1);
        // The window takes over the writer; release hands ownership away from the unique_ptr.
        w.StartCapture(writer.release());
        QTRY_COMPARE(status(w), QStringLiteral("no port chosen | closed | 0 lines received | capture out.cap 0 bytes"));

        auto reader = TCaptureReader::Open(replayed, error);
        QVERIFY2(reader, qPrintable(error));
        // Each replayed line is handed to the window as if its port had received it, so it is
        // counted and captured.
        auto* replay = new TCaptureReplay(std::move(reader), 1.0,
                                          [&w](const TCapturedLine& line) { w.HandOverLine(line.Port, line.Data); });
        qint64 now = 0;
        // A hand-moved clock: with now held at 0 the second line, due 3,600,000 ms later, cannot
        // be sent yet.
        replay->SetClock([&now] { return now; });
        w.StartReplay(replay);
        // The second line is due an hour after the first: the replay waits.
        const QString first = QStringLiteral("replaying 2023-11-14 23:13:20.000");
        QTRY_VERIFY2(status(w).endsWith(first), qPrintable(status(w)));
        QVERIFY(status(w).contains(QStringLiteral("| 1 line received | capture out.cap ")));
        // Moving the clock to the second line's due time and pumping once lets the replay send it
        // and finish.
        now = 3'600'000;
        replay->Pump();
        // The line that is not a capture line counts as skipped: 2 lines, 1 skipped.
        QTRY_VERIFY2(status(w).endsWith(QStringLiteral("replay finished: 2 lines, 1 skipped")), qPrintable(status(w)));
        // Both replayed lines were received and captured, so the byte count has left zero.
        QTRY_VERIFY2(status(w).contains(QStringLiteral("| 2 lines received | capture out.cap ")) &&
                         !status(w).contains(QStringLiteral(" 0 bytes")),
                     qPrintable(status(w)));
        // Stopping both removes the capture part from the status line.
        w.StopCaptureAndReplay();
        QTRY_VERIFY2(!status(w).contains(QStringLiteral("capture")), qPrintable(status(w)));
    }

    // File > Capture to File... appends to the file chosen, as --capture
    // does, until Stop Capture; the menu offers one or the other.
    void captureFromTheMenu()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("menu.cap"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file already holds a line, so the test can see the capture append instead of
            // truncating.
            f.write(FormatCaptureLine({at(1'700'000'000'000), 5, "PS=BEFORE"}));
        }
        TfrmMain w;
        w.SetStatusLineShown(true);
        // The menu items' enabled states are set when the menu is about to show, so the signal is
        // emitted by hand before each check.
        emit w.mnuFile->aboutToShow();
        QVERIFY(w.mnuCaptureToFile->isEnabled());
        QVERIFY(!w.mnuStopCapture->isEnabled());
        // Must exist before the trigger, since the dialog is shown from inside it.
        CaptureDialogAnswer answer(path);
        w.mnuCaptureToFile->trigger();
        // The dialog was shown once and answered, so capturing has begun by the time trigger
        // returns.
        QCOMPARE(answer.shown, 1);
        QVERIFY(w.CaptureMain && w.CaptureMain->Capturing());
        QTRY_VERIFY2(status(w).contains(QStringLiteral("| capture menu.cap ")), qPrintable(status(w)));
        emit w.mnuFile->aboutToShow();
        QVERIFY(!w.mnuCaptureToFile->isEnabled());
        QVERIFY(w.mnuStopCapture->isEnabled());

        // An explicit length of 9 keeps all bytes; the control byte and the CR are captured as
        // received.
        w.HandOverLine(7, QByteArray("PS=MENU\x01\r", 9));
        w.mnuStopCapture->trigger();
        // Stopping the capture also drops the window's capture object.
        QVERIFY(!w.CaptureMain);
        // Sent after the stop, so it must not reach the file.
        w.HandOverLine(7, "PS=AFTER");
        // The earlier line, then the one captured line, byte for byte; nothing from after the
        // stop.
        QCOMPARE(capturedData(path), (QList<QByteArray>{"PS=BEFORE", QByteArray("PS=MENU\x01\r", 9)}));
        QTRY_VERIFY2(!status(w).contains(QStringLiteral("capture")), qPrintable(status(w)));
        emit w.mnuFile->aboutToShow();
        QVERIFY(w.mnuCaptureToFile->isEnabled());
        QVERIFY(!w.mnuStopCapture->isEnabled());

        // Started again, it appends again; the window's close flushes it.
        w.mnuCaptureToFile->trigger();
        w.HandOverLine(8, "PS=AGAIN");
        // Closing the window flushes the capture, so the last line is in the file right after
        // close returns.
        w.close();
        QCOMPARE(capturedData(path).last(), QByteArray("PS=AGAIN"));
    }

    // Arrival times and escaped bytes, each from its View item, on lines
    // the port received.
    void viewsFromTheMenu()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TfrmMain w;
        w.ApdComPortMain->SetComNumber(kPort);
        w.OpenPort();
        // The two timestamps bracket the arrival of the lines, to check the row times below.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // Control bytes \x01 and \x02 and the single byte \xe9 show what the plain and escaped
        // views do differently.
        pty.Send("PS=CTRL\x01\x02X\rTEXT=caf\xe9\r");
        // The plain view drops control bytes and shows \xe9 as é, a single byte read as Latin-1.
        QTRY_COMPARE(terminalRows(*w.AdTerminalMain), (QStringList{"PS=CTRLX", "TEXT=caf\u00e9"}));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        w.mnuTerminalEscaped->trigger();
        QVERIFY(w.AdTerminalMain->Escaped());
        // The escaped view writes each control or non-ASCII byte as \x with two upper-case hex
        // digits.
        QCOMPARE(terminalRows(*w.AdTerminalMain), (QStringList{"PS=CTRL\\x01\\x02X", "TEXT=caf\\xE9"}));
        emit w.mnuView->aboutToShow();
        // The View menu's check mark follows the terminal's state when the menu opens.
        QVERIFY(w.mnuTerminalEscaped->isChecked());

        w.mnuTerminalTimes->trigger();
        QVERIFY(w.AdTerminalMain->ShowTimes());
        // Each row keeps the time it arrived, in milliseconds since the epoch, which must fall
        // between before and after.
        const qint64 t = w.AdTerminalMain->Buffer().RowTime(0);
        QVERIFY2(before <= t && t <= after, qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(t).arg(after)));
        w.AdTerminalMain->SelectAll();
        // With times shown, copied text starts each line with its row's time and a space.
        QCOMPARE(w.AdTerminalMain->SelectedText(),
                 TerminalText::TimeText(t) + " PS=CTRL\\x01\\x02X\n" +
                     TerminalText::TimeText(w.AdTerminalMain->Buffer().RowTime(1)) + " TEXT=caf\\xE9\n");

        // Both views switched off return to the plain rows.
        w.mnuTerminalEscaped->trigger();
        w.mnuTerminalTimes->trigger();
        QCOMPARE(terminalRows(*w.AdTerminalMain), (QStringList{"PS=CTRLX", "TEXT=caf\u00e9"}));
        QVERIFY(!w.AdTerminalMain->ShowTimes());
    }

    // Ctrl+A and Ctrl+C in the window copy what the terminal holds, one
    // line for each line received; the context menu has Copy, Select All
    // and Clear, and nothing that sends.
    void copyAndTheContextMenu()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A short line and a 75-character line, each ended by CRLF.
        w.AdTerminalMain->WriteString("PS=RADIO 7\r\nTEXT=" + QByteArray(70, 't') + "\r\n");
        // Waits until the view is scrolled to the top, so the cell positions used below fall on
        // the first row.
        QTRY_COMPARE(w.AdTerminalMain->TopRow(), 0);
        w.AdTerminalMain->setFocus();
        QGuiApplication::clipboard()->clear();
        // Sent to the window, not the terminal, so the test covers the window's own key handling.
        QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
        // Each line ends as it was received; Select All runs to the cursor.
        QCOMPARE(QGuiApplication::clipboard()->text(), "PS=RADIO 7\nTEXT=" + QString(70, u't') + '\n');

        // A drag over the first row's "RADIO".
        const QPoint from = w.AdTerminalMain->CellPosition(0, 3) + QPoint(1, 5);
        const QPoint to = w.AdTerminalMain->CellPosition(0, 8) + QPoint(1, 5);
        QTest::mousePress(w.AdTerminalMain, Qt::LeftButton, {}, from);
        QTest::mouseMove(w.AdTerminalMain, to);
        QTest::mouseRelease(w.AdTerminalMain, Qt::LeftButton, {}, to);
        QCOMPARE(w.AdTerminalMain->SelectedText(), QStringLiteral("RADIO"));
        // Copy from the context menu copies the mouse selection.
        w.AdTerminalMain->puCopy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("RADIO"));

        QStringList items;
        // Find is checked along with the three items the comment above names.
        for (QAction* a : {w.AdTerminalMain->puCopy, w.AdTerminalMain->puSelectAll, w.AdTerminalMain->puFind,
                           w.AdTerminalMain->puClear})
            items << a->text() + u' ' + a->shortcut().toString();
        // Clear has no shortcut, so its text ends with the joining space.
        QCOMPARE(items, (QStringList{"&Copy Ctrl+C", "Select &All Ctrl+A", "&Find\u2026 Ctrl+F", "C&lear "}));
        w.AdTerminalMain->puClear->trigger();
        // Clear empties the whole buffer and drops the selection too.
        QCOMPARE(terminalRows(*w.AdTerminalMain), QStringList());
        QVERIFY(!w.AdTerminalMain->HasSelection());
        w.close();
    }

    void findInTheScrollBack()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int i = 0; i < 150; ++i)
            w.AdTerminalMain->WriteString("line " + QByteArray::number(i) + (i == 20 ? " NEEDLE" : "") + "\r\n");
        QTRY_VERIFY(w.AdTerminalMain->TopRow() > 100);
        QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
        QLineEdit* find = w.AdTerminalMain->FindField();
        QTRY_VERIFY(find->isVisible() && find->hasFocus());
        // The search is lower case against "NEEDLE", so it finds text whatever its case.
        QTest::keyClicks(find, QStringLiteral("needle"));
        QTest::keyClick(find, Qt::Key_Return);
        QCOMPARE(w.AdTerminalMain->SelectedText(), QStringLiteral("NEEDLE"));
        // The selection holds absolute row numbers; subtracting the buffer's first row number
        // gives the index that TopRow counts in.
        const int row = int(w.AdTerminalMain->Selection().Begin.Row - w.AdTerminalMain->Buffer().FirstRowNumber());
        // A match found in the scroll-back scrolls the view so its row is on screen.
        QVERIFY(w.AdTerminalMain->TopRow() <= row && row < w.AdTerminalMain->TopRow() + TTerminalBuffer::ScreenRows);
        // Appending "x" makes "needlex", which no line holds.
        QTest::keyClicks(find, QStringLiteral("x"));
        QTest::keyClick(find, Qt::Key_Return);
        // A failed search is marked by a colour in the field's style sheet.
        QCOMPARE(find->styleSheet().contains(QStringLiteral("color")), true); // not found: said in red
        // Escape closes the find field.
        QTest::keyClick(find, Qt::Key_Escape);
        QVERIFY(!find->isVisible());
        w.close();
    }

    // The scroll-back: 200 rows unless the settings say otherwise, kept
    // within its bounds, and saved only once changed.
    void scrollBackSetting_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("rows");
        // Without a setting the scroll-back is 200 rows.
        QTest::newRow("none") << QByteArray() << 200;
        QTest::newRow("long") << QByteArray("[Application]\nTerminalScrollBack=100000\n") << 100000;
        // A value above the upper bound is clamped to 100000.
        QTest::newRow("beyond") << QByteArray("[Application]\nTerminalScrollBack=5000000\n") << 100000;
        // A value of 3 is raised to 17, the lowest the terminal allows.
        QTest::newRow("below the screen") << QByteArray("[Application]\nTerminalScrollBack=3\n") << 17;
        // A value that is not a number falls back to the default of 200.
        QTest::newRow("not a number") << QByteArray("[Application]\nTerminalScrollBack=lots\n") << 200;
    }
    void scrollBackSetting()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, rows);
        // The file is written only when the row brings one, since init removed the old one.
        if (!file.isEmpty())
            SettingsFile::Write(file);
        TfrmMain w;
        QCOMPARE(w.AdTerminalMain->ScrollBack(), rows);
        // Writing 50 more lines than fit makes the buffer drop its oldest rows.
        for (int i = 0; i < rows + 50; ++i)
            w.AdTerminalMain->WriteString("line " + QByteArray::number(i) + "\r\n");
        // Never more rows than the scroll-back, whatever was written.
        QCOMPARE(w.AdTerminalMain->Buffer().RowCount(), rows);
        QCOMPARE(TAdTerminal::RowText(w.AdTerminalMain->Buffer().Row(0)).trimmed(),
                 QStringLiteral("line 51")); // the row under the last line is the cursor's
    }

    // Without a choice of the user's, none of the new keys is written; each
    // choice is written, read back, and written again when set back.
    void newKeysOnlyOnceChosen()
    {
        {
            TfrmMain w;
            // Closing a window the user has changed nothing in must write none of the keys below.
            w.close();
        }
        // Reads the same settings file path the window writes to.
        const TIniFile ini(SettingsFilePath());
        for (const char* key : {"TerminalScrollBack", "TerminalTimes", "TerminalEscaped", "StatusLine"})
            QVERIFY2(!ini.ValueExists(kApp, QString::fromLatin1(key)), key);
        {
            TfrmMain w;
            w.mnuStatusLine->trigger();
            w.mnuTerminalTimes->trigger();
            w.mnuTerminalEscaped->trigger();
            // Set straight on the terminal, as the scroll-back has no menu item here.
            w.AdTerminalMain->SetScrollBack(5000);
            w.close();
        }
        // Each boolean choice is saved as "1" or "0".
        QCOMPARE(ini.ReadString(kApp, QStringLiteral("StatusLine"), {}), QStringLiteral("1"));
        QCOMPARE(ini.ReadString(kApp, QStringLiteral("TerminalTimes"), {}), QStringLiteral("1"));
        QCOMPARE(ini.ReadString(kApp, QStringLiteral("TerminalEscaped"), {}), QStringLiteral("1"));
        QCOMPARE(ini.ReadString(kApp, QStringLiteral("TerminalScrollBack"), {}), QStringLiteral("5000"));
        {
            TfrmMain w;
            // A new window reads back every saved choice.
            QVERIFY(!w.LabelStatus->isHidden());
            QVERIFY(w.AdTerminalMain->ShowTimes());
            QVERIFY(w.AdTerminalMain->Escaped());
            QCOMPARE(w.AdTerminalMain->ScrollBack(), 5000);
            // Turning the status line off again and returning to the default row count are both
            // written; the default is not left out once it was chosen.
            w.mnuStatusLine->trigger();
            w.AdTerminalMain->SetScrollBack(200);
            w.close();
        }
        QCOMPARE(ini.ReadString(kApp, QStringLiteral("StatusLine"), {}), QStringLiteral("0"));
        QCOMPARE(ini.ReadString(kApp, QStringLiteral("TerminalScrollBack"), {}), QStringLiteral("200"));
    }
};

// Builds the Qt application and runs every private slot of the test class in turn.
QTEST_MAIN(TestTerminalViews)
#include "test_terminalviews.moc"
