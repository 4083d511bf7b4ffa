// The main window's serial link: OpenPort, ClosePort, the packet events and
// the File menu, on real pseudo-terminals.
#include "settings/SettingsFile.h"
#include "support/SerialTestKit.h"

#include "app/rdsMain.h"
#include "display/MMLedLabel.h"
#include "handover/DataPacket.h"
#include "platform/base/Errors.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/ApdDataPacket.h"
#include "platform/serial/port/PortReader.h"
#include "platform/serial/ui/ApdStatusLight.h"
#include "platform/serial/ui/ComSelectForm.h"
#include "platform/widgets/AdTerminal.h"
#include "platform/widgets/SkinData.h"
#include "support/PacketTap.h"
#include "support/ScreenMatch.h"
#include "support/ScriptedDevice.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <thread>

namespace {
constexpr int kPort = 49;

// A window, a pseudo-terminal mapped to port 49, captured error reports.
struct TLinkRig {
    TSerialTestSetup setup;
    std::unique_ptr<TPtyPair> pty = std::make_unique<TPtyPair>();
    TfrmMain window;
    TPacketTap tap{&window};
    QStringList errors;
    TScopedHook sink = Hooks::ErrorSink([this](const QString& m) { errors << m; });

    TLinkRig()
    {
        setup.Map(kPort, pty->SlavePath());
        window.ApdComPortMain->SetComNumber(kPort);
    }

    QList<TApdStatusLight*> Lamps() const
    {
        const TfrmMain& w = window;
        return {w.ApdStatusLight1, w.ApdStatusLight2, w.ApdStatusLight3, w.ApdStatusLight4,
                w.ApdStatusLight5, w.ApdStatusLight6, w.ApdStatusLight7, w.ApdStatusLight8};
    }
    bool AllDark() const
    {
        for (const TApdStatusLight* l : Lamps())
            if (l->Lit())
                return false;
        return true;
    }
    bool MenuSaysOpen() const { return !window.mnuOpenCOMPort->isEnabled() && window.mnuCloseCOMPort->isEnabled(); }
    bool MenuSaysClosed() const { return window.mnuOpenCOMPort->isEnabled() && !window.mnuCloseCOMPort->isEnabled(); }
};
} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT
private slots:
    void linesReachTheWindowWholeAndInOrder_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("lines");
        const QByteArray longLine(9000, 'L');
        QTest::newRow("lines") << QList<QByteArray>{"PS RADIO 1\rRT Hello\r"}
                               << QList<QByteArray>{"PS RADIO 1", "RT Hello"};
        QTest::newRow("CR LF sender") << QList<QByteArray>{"one\r\n", "two\r\n"} << QList<QByteArray>{"one", "\ntwo"};
        QTest::newRow("A CR CR") << QList<QByteArray>{"A\r\r"} << QList<QByteArray>{"A", ""};
        QTest::newRow("NUL bytes") << QList<QByteArray>{QByteArray("R\0T\0\r", 5)}
                                   << QList<QByteArray>{QByteArray("R\0T\0", 4)};
        QTest::newRow("over 8192 bytes") << QList<QByteArray>{longLine.left(5000), longLine.mid(5000) + "\rnext\r"}
                                         << QList<QByteArray>{longLine, "next"};
    }
    void linesReachTheWindowWholeAndInOrder()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, lines);
        TLinkRig rig;
        rig.window.OpenPort();
        for (const QByteArray& c : chunks)
            rig.pty->Send(c);
        QTRY_COMPARE(rig.tap.lines.size(), lines.size());
        QCOMPARE(rig.tap.lines, lines);
        QCOMPARE(rig.tap.badWParams, 0);
        QVERIFY(rig.errors.isEmpty());
    }

    // A stream of lines arrives faster than the screen shows it; once it
    // stops, its last line is drawn without anything else happening: the
    // PS field on the screen (the window's surface) shows the last name.
    void aStreamThatStopsIsDrawnToItsLastLine()
    {
        TLinkRig rig;
        rig.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
        rig.window.OpenPort();
        QByteArray stream;
        for (int i = 0; i < 20000; ++i)
            stream += "PS=P" + QByteArray::number(i % 9973) + "\rTEXT=line " + QByteArray::number(i) + "\r";
        stream += "PS=LAST\r";
        std::thread sender([&] { rig.pty->Send(stream); });
        QTRY_COMPARE_WITH_TIMEOUT(rig.tap.lines.size(), 40001, 30000);
        sender.join();
        TMMLEDLABEL reference;
        reference.SetNumChars(8);
        reference.SetFontSize(fs11x13_bold);
        reference.SetCaption("LAST");
        const QImage last = reference.Render(rig.window.devicePixelRatioF()).convertToFormat(QImage::Format_RGB32);
        const QRect field(rig.window.mmLabelPS->mapTo(&rig.window, QPoint()) * rig.window.devicePixelRatioF(),
                          last.size());
        auto shown = [&] {
            const QImage screen =
                rig.window.screen()->grabWindow(rig.window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            return ScreenMatch::SameAt(screen, last, field.topLeft());
        };
        QTRY_VERIFY(shown());
        QCOMPARE(rig.window.AdTerminalMain->Buffer().ScreenRow(TTerminalBuffer::ScreenRows - 2).toByteArray().trimmed(),
                 QByteArray("PS=LAST"));
    }

    // DTR/DSR holds the sender back with DTR while the window has fallen
    // behind (the reader's buffer past its high mark), and lets it go once
    // the window has caught up. It is on unless the settings switch it off,
    // or have no port section at all (a first start).
    void theDtrHandshakeFollowsTheSettings_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("handshake");
        QTest::newRow("a port section without the key") << QByteArray("[Port Settings]\nPort=49\n") << true;
        QTest::newRow("DTR/DSR=1") << QByteArray("[Port Settings]\nPort=49\nDTR/DSR=1\n") << true;
        QTest::newRow("DTR/DSR=0") << QByteArray("[Port Settings]\nPort=49\nDTR/DSR=0\n") << false;
        QTest::newRow("no port section") << QByteArray("[Application]\nSkinned=0\n") << false;
    }
    void theDtrHandshakeFollowsTheSettings()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, handshake);
        SettingsFile::Write(settings);
        const TScopedHook removeSettings(&SettingsFile::Remove);
        TSerialTestSetup setup;
        setup.Map(kPort, QStringLiteral("scripted"));
        auto script = std::make_shared<TLineScript>();
        script->hasDtr = true;
        TfrmMain w;
        TPacketTap tap{&w};
        w.ApdComPortMain->SetComNumber(kPort);
        w.ApdComPortMain->SetDeviceOpener(TScriptedDevice::Opener(script));
        w.OpenPort();
        QVERIFY(w.ApdComPortMain->Open());

        // The event loop does not turn while the sender sends more than the
        // high mark: the window has fallen behind.
        QByteArray bytes;
        for (int i = 0; bytes.size() < TPortReader::kHoldAbove + 64 * 1024; ++i)
            bytes += "TEXT=line " + QByteArray::number(i) + "\r";
        const int count = int(bytes.count('\r'));
        std::thread sender([&] {
            for (qsizetype sent = 0; sent < bytes.size();) {
                const ssize_t n = ::write(script->WriteEnd(), bytes.constData() + sent, size_t(bytes.size() - sent));
                if (n > 0)
                    sent += n;
            }
        });
        const QDeadlineTimer deadline(20000);
        while (w.ApdComPortMain->InBuffUsed() < TPortReader::kHoldAbove && !deadline.hasExpired())
            QThread::usleep(500);
        QVERIFY(w.ApdComPortMain->InBuffUsed() >= TPortReader::kHoldAbove);
        QTRY_COMPARE(script->dtr.load(), !handshake); // the drop follows the mark from the reader's thread
        QCOMPARE(script->dtrDrops.load(), handshake ? 1 : 0);

        QTRY_COMPARE_WITH_TIMEOUT(tap.lines.size(), count, 30000); // caught up
        sender.join();
        QTRY_VERIFY(script->dtr.load());
        QCOMPARE(script->dtrDrops.load(), handshake ? 1 : 0); // held once, not again and again
        w.ClosePort();
    }

    void packetEventPostsOneRecord()
    {
        TLinkRig rig;
        rig.window.ApdDataPacketMainStringPacket(rig.window.ApdDataPacketMain, QByteArray("RT x\0y", 6));
        QVERIFY(rig.tap.lines.isEmpty()); // posted, not sent
        QTRY_COMPARE(rig.tap.lines, QList<QByteArray>{QByteArray("RT x\0y", 6)});
    }

    void aBurstSharesOneWakeUpButEachLineIsAMessage()
    {
        TLinkRig rig;
        for (const char* line : {"PS=ONE", "TEXT=two", "three"})
            rig.window.ApdDataPacketMainStringPacket(rig.window.ApdDataPacketMain, line);
        QCOMPARE(rig.window.DataPacketQueue->Pending(), 3);
        QCoreApplication::sendPostedEvents(rig.window.DataPacketQueue);
        QCOMPARE(rig.tap.lines, (QList<QByteArray>{"PS=ONE", "TEXT=two", "three"}));
        QCOMPARE(rig.window.DataPacketQueue->Pending(), 0);
        QCOMPARE(rig.window.mmLabelRT->Caption(), QByteArray(" two"));
    }

    void recordsStillQueuedGoWithTheWindow()
    {
        // Freed with the window's queue (the sanitizer build checks for leaks).
        auto window = std::make_unique<TfrmMain>();
        window->ApdDataPacketMainStringPacket(window->ApdDataPacketMain, "PS=LEFT");
        window->ApdDataPacketMainStringPacket(window->ApdDataPacketMain, "TEXT=behind");
        QCOMPARE(window->DataPacketQueue->Pending(), 2);
        window.reset();
        QCoreApplication::processEvents(); // the wake-up went with the queue
    }

    void openAndCloseWaitAndApplyTheMenuRule()
    {
        TLinkRig rig;
        TfrmMain& w = rig.window;
        w.SkinDataMain->SetActive(true);
        const int refreshes = w.SkinDataMain->MenuRefreshCount();
        QElapsedTimer t;
        t.start();
        w.OpenPort();
        QVERIFY(t.elapsed() >= 18 * TickMs());
        QVERIFY(w.ApdComPortMain->Open());
        QVERIFY(rig.MenuSaysOpen());
        QCOMPARE(w.ApdSLControllerMain->ComPort(), w.ApdComPortMain);
        QVERIFY(w.ApdSLControllerMain->Monitoring());
        QCOMPARE(w.SkinDataMain->MenuRefreshCount(), refreshes + 1);

        // The RX lamp is lit for a tick or two (2 ms here): looked at as the
        // bytes are handed on, after the lamp controller has seen them.
        bool litOnArrival = false;
        const QMetaObject::Connection look = QObject::connect(w.ApdComPortMain, &TApdComPort::DataReceived,
                                                              [&] { litOnArrival = w.ApdStatusLight7->Lit(); });
        rig.pty->Send("x");
        QTRY_VERIFY(litOnArrival);
        QObject::disconnect(look);
        w.AdTerminalMain->SetActive(true);
        t.restart();
        w.ClosePort();
        QVERIFY(t.elapsed() >= 9 * TickMs());
        QVERIFY(!w.ApdComPortMain->Open());
        QVERIFY(rig.MenuSaysClosed());
        QVERIFY(!w.AdTerminalMain->Active());
        QVERIFY(!w.ApdSLControllerMain->Monitoring());
        QCOMPARE(w.ApdSLControllerMain->ComPort(), nullptr);
        QVERIFY(rig.AllDark());
        QCOMPARE(w.SkinDataMain->MenuRefreshCount(), refreshes + 2);

        // Unskinned: no refresh requests.
        w.SkinDataMain->SetActive(false);
        const int unskinned = w.SkinDataMain->MenuRefreshCount();
        w.OpenPort();
        w.ClosePort();
        QCOMPARE(w.SkinDataMain->MenuRefreshCount(), unskinned);
    }

    void fileMenuAppliesTheRule()
    {
        TLinkRig rig;
        TfrmMain& w = rig.window;
        w.mnuOpenCOMPort->setEnabled(false);
        w.mnuCloseCOMPort->setEnabled(true);
        w.mnuFileClick();
        QVERIFY(rig.MenuSaysClosed());
        w.ApdComPortMain->SetOpen(true);
        w.mnuFileClick();
        QVERIFY(rig.MenuSaysOpen());
    }

    void linesDuringTheOpenWaitAreHandledInIt()
    {
        TLinkRig rig;
        const auto during = Hooks::DuringNextWait([&] {
            rig.pty->Send("RT during\r");
            QTRY_COMPARE(rig.tap.lines, QList<QByteArray>{"RT during"});
        });
        rig.window.OpenPort();
        QCOMPARE(rig.tap.lines, QList<QByteArray>{"RT during"});
    }

    void closePortOnAClosedPortDoesNothing()
    {
        TLinkRig rig;
        TfrmMain& w = rig.window;
        w.SkinDataMain->SetActive(true);
        const int refreshes = w.SkinDataMain->MenuRefreshCount();
        w.mnuOpenCOMPort->setEnabled(false); // a state the rule would change
        w.mnuCloseCOMPort->setEnabled(true);
        w.AdTerminalMain->SetActive(true);
        QElapsedTimer t;
        t.start();
        w.ClosePort();
        QVERIFY(t.elapsed() < 9 * TickMs());
        QVERIFY(!w.mnuOpenCOMPort->isEnabled());
        QVERIFY(w.mnuCloseCOMPort->isEnabled());
        QVERIFY(w.AdTerminalMain->Active());
        QCOMPARE(w.SkinDataMain->MenuRefreshCount(), refreshes);
    }

    void noPortChosenPromptsAtOpen()
    {
        TLinkRig rig;
        TfrmMain& w = rig.window;
        w.ApdComPortMain->SetComNumber(0);
        QStringList offered;
        const auto prompt = Hooks::PortPromptResponder([&](TComSelectForm& form) {
            for (int i = 0; i < form.PortsComboBox->count(); ++i)
                offered << form.PortsComboBox->itemText(i);
            form.PortsComboBox->setCurrentIndex(
                form.PortsComboBox->findText(QStringLiteral("COM49"), Qt::MatchStartsWith));
            return int(QDialog::Accepted);
        });
        w.mnuOpenCOMPort->trigger();
        QVERIFY(rig.errors.isEmpty());
        QVERIFY(offered.contains(QStringLiteral("COM49 (%1)").arg(rig.pty->SlavePath())));
        QVERIFY(w.ApdComPortMain->Open());
        QCOMPARE(int(w.ApdComPortMain->ComNumber()), kPort);
        QVERIFY(rig.MenuSaysOpen());
    }

    void decliningThePromptLeavesThePortClosed()
    {
        TLinkRig rig;
        TfrmMain& w = rig.window;
        w.ApdComPortMain->SetComNumber(0);
        w.SkinDataMain->SetActive(true);
        const int refreshes = w.SkinDataMain->MenuRefreshCount();
        const auto prompt = Hooks::PortPromptResponder([](TComSelectForm&) { return int(QDialog::Rejected); });
        w.mnuOpenCOMPort->trigger();
        QCOMPARE(rig.errors, QStringList{"The ComNumber property of the TApdComPort has not been set"});
        QVERIFY(!w.ApdComPortMain->Open());
        QVERIFY(!w.ApdSLControllerMain->Monitoring());
        QCOMPARE(w.SkinDataMain->MenuRefreshCount(), refreshes); // later steps skipped
    }

    void busyDeviceFailsTheOpen()
    {
        TLinkRig rig;
        TApdComPort other;
        other.SetComNumber(kPort);
        other.SetOpen(true);
        rig.window.mnuOpenCOMPort->trigger();
        QCOMPARE(rig.errors.size(), 1);
        QVERIFY2(rig.errors.first().startsWith(QStringLiteral("ie_Open - device already open")),
                 qPrintable(rig.errors.first()));
        QVERIFY(!rig.window.ApdComPortMain->Open());
    }

    void vanishedDeviceClosesThePortAndSaysWhich()
    {
        TLinkRig rig;
        TfrmMain& w = rig.window;
        const QString device = rig.pty->SlavePath();
        w.OpenPort();
        rig.pty->Send("RT before\r");
        QTRY_COMPARE(rig.tap.lines.size(), 1);
        rig.pty.reset(); // the adapter is pulled
        QTRY_COMPARE(rig.errors.size(), 1);
        QVERIFY2(rig.errors.first().contains(device), qPrintable(rig.errors.first()));
        QVERIFY(!w.ApdComPortMain->Open());
        QVERIFY(rig.MenuSaysClosed());
        QVERIFY(rig.AllDark());
        QVERIFY(!w.ApdSLControllerMain->Monitoring());

        // Plugged back in: opening works again.
        rig.pty = std::make_unique<TPtyPair>();
        rig.setup.Map(kPort, rig.pty->SlavePath());
        w.mnuOpenCOMPort->trigger();
        QCOMPARE(rig.errors.size(), 1);
        QVERIFY(w.ApdComPortMain->Open());
        rig.pty->Send("RT after\r");
        QTRY_COMPARE(rig.tap.lines.size(), 2);
        QCOMPARE(rig.tap.lines.last(), QByteArray("RT after"));
    }

    void timeoutIsRearmedByTheWindow()
    {
        TLinkRig rig;
        TfrmMain& w = rig.window;
        w.ApdDataPacketMain->SetTimeoutTicks(25); // 50 ms
        QSignalSpy timeouts(w.ApdDataPacketMain, &TApdDataPacket::Timeout);
        w.OpenPort();
        rig.pty->Send("PS partial");
        QVERIFY(timeouts.wait(5000));
        QVERIFY(w.ApdDataPacketMain->Enabled());
        rig.pty->Send("PS whole\r");
        QTRY_COMPARE(rig.tap.lines, QList<QByteArray>{"PS whole"});
    }

    void virtualPortEndToEnd()
    {
        TLinkRig rig;
        const QString link = rig.setup.Folder() + QStringLiteral("/rds-encoder");
        rig.setup.Map(kPort, QStringLiteral("virtual:") + link);
        rig.window.OpenPort();
        QVERIFY(rig.errors.isEmpty());
        {
            QFile encoder(link);
            QVERIFY(encoder.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            encoder.write("PS VIRTUAL\rRT from the encoder\r");
        }
        QTRY_COMPARE(rig.tap.lines, (QList<QByteArray>{"PS VIRTUAL", "RT from the encoder"}));
        rig.window.ClosePort();
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(rig.errors.isEmpty());
    }
};

QTEST_MAIN(TestSerialLink)
#include "test_seriallink.moc"
