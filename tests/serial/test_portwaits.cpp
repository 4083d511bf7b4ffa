// What may happen while the window waits for its port to open or to close:
// the waits dispatch events, so a line, a lost device, a stop signal or a
// menu command runs nested inside OpenPort or ClosePort. Each interleaving
// is one row; the action runs inside the wait through the TickWait seam.
#include "settings/SettingsFile.h"
#include "support/SerialTestKit.h"

#include "app/StopOnSignal.h"
#include "app/rdsMain.h"
#include "platform/base/IniFile.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/TickWait.h"
#include "platform/serial/ui/ApdStatusLight.h"
#include "platform/serial/ui/ComPortOptions.h"
#include "platform/system/TerminationSignals.h"
#include "support/PacketTap.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <csignal>

namespace {
constexpr int kPort = 49;

enum class TWait { Open, Close };
enum class TEvent { Line, DeviceLost, StopSignal, CloseCommand, OpenCommand, Exit, PortSettings };

// A shown window on a pseudo-terminal, closed by stop signals as the
// program's is, its error reports captured.
struct TWaitRig {
    TSerialTestSetup setup;
    std::unique_ptr<TPtyPair> pty = std::make_unique<TPtyPair>();
    QStringList errors;
    TScopedHook sink = Hooks::ErrorSink([this](const QString& m) { errors << m; });
    TTerminationSignals stopSignals;
    TfrmMain window;
    TPacketTap tap{&window};

    TWaitRig()
    {
        setup.Map(kPort, pty->SlavePath());
        window.ApdComPortMain->SetComNumber(kPort);
        CloseOnStopSignal(stopSignals, window);
        window.show();
    }

    bool MenuSaysOpen() const { return !window.mnuOpenCOMPort->isEnabled() && window.mnuCloseCOMPort->isEnabled(); }
    bool MenuSaysClosed() const { return window.mnuOpenCOMPort->isEnabled() && !window.mnuCloseCOMPort->isEnabled(); }
    bool LampsDark() const
    {
        for (const TApdStatusLight* lamp : window.findChildren<TApdStatusLight*>())
            if (lamp->Lit())
                return false;
        return true;
    }

    // A File menu command as the user reaches it: the menu drops down (and
    // applies the port menu rule), then the item is chosen if it can be.
    // Returns whether it could.
    bool ChooseFromFileMenu(QAction* item)
    {
        emit window.mnuFile->aboutToShow();
        if (!item->isEnabled())
            return false;
        item->trigger();
        return true;
    }
};

// Answers the next port options dialog with 19200 bit/s and "OK" once it
// is shown.
class TOptionsAnswer : public QObject {
public:
    TOptionsAnswer() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* dialog = qobject_cast<TComPortOptions*>(watched);
        if (dialog && e->type() == QEvent::Show) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, dialog, [dialog] {
                dialog->Bauds->SetItemIndex(int(TComPortOptions::BaudRates.indexOf(19200)));
                QTest::mouseClick(dialog->OK, Qt::LeftButton);
            });
        }
        return false;
    }
};
} // namespace

class TestPortWaits : public QObject {
    Q_OBJECT
private slots:
    void init() { SettingsFile::Remove(); }
    void cleanupTestCase() { SettingsFile::Remove(); }

    void eachInterleavingEndsAsTheWindowAllows_data()
    {
        QTest::addColumn<TWait>("wait");
        QTest::addColumn<TEvent>("event");
        QTest::addColumn<bool>("commandAvailable"); // the menu lets the user choose it
        QTest::addColumn<bool>("portOpen");         // afterwards, and what the File menu says
        QTest::addColumn<int>("lines");             // shown in the terminal
        QTest::addColumn<int>("errors");            // reported to the user
        QTest::addColumn<bool>("windowClosed");     // the stop sequence ran, settings written

        const auto row = [](const char* name, TWait w, TEvent e, bool available, bool open, int lines, int errors,
                            bool closed) {
            QTest::newRow(name) << w << e << available << open << lines << errors << closed;
        };
        using W = TWait;
        using E = TEvent;
        row("open wait: a line is shown in it", W::Open, E::Line, true, true, 1, 0, false);
        row("open wait: the device goes, the port closes", W::Open, E::DeviceLost, true, false, 0, 1, false);
        row("open wait: a stop signal runs the stop sequence", W::Open, E::StopSignal, true, false, 0, 0, true);
        row("open wait: Close closes the port", W::Open, E::CloseCommand, true, false, 0, 0, false);
        row("open wait: Open is not offered", W::Open, E::OpenCommand, false, true, 0, 0, false);
        row("open wait: Exit runs the stop sequence", W::Open, E::Exit, true, false, 0, 0, true);
        row("open wait: port settings reopen the port", W::Open, E::PortSettings, true, true, 0, 0, false);
        row("close wait: bytes sent are not read", W::Close, E::Line, true, false, 0, 0, false);
        row("close wait: a device gone after its port is no error", W::Close, E::DeviceLost, true, false, 0, 0, false);
        row("close wait: a stop signal runs the stop sequence", W::Close, E::StopSignal, true, false, 0, 0, true);
        row("close wait: Close is not offered", W::Close, E::CloseCommand, false, false, 0, 0, false);
        row("close wait: Open opens the port again", W::Close, E::OpenCommand, true, true, 0, 0, false);
        row("close wait: Exit runs the stop sequence", W::Close, E::Exit, true, false, 0, 0, true);
        row("close wait: port settings open the port", W::Close, E::PortSettings, true, true, 0, 0, false);
    }

    void eachInterleavingEndsAsTheWindowAllows()
    {
        QFETCH(TWait, wait);
        QFETCH(TEvent, event);
        QFETCH(bool, commandAvailable);
        QFETCH(bool, portOpen);
        QFETCH(int, lines);
        QFETCH(int, errors);
        QFETCH(bool, windowClosed);

        TWaitRig rig;
        TfrmMain& w = rig.window;
        const QString device = rig.pty->SlavePath();
        if (wait == TWait::Close)
            w.OpenPort();
        std::optional<TOptionsAnswer> answer;
        bool available = true;
        bool insideTheWait = false;
        const auto during = Hooks::DuringNextWait([&] {
            // Opening: the port is open, the lamps not yet watching it.
            // Closing: the port is closed, the menu not yet told.
            insideTheWait = wait == TWait::Open ? w.ApdComPortMain->Open() && !w.ApdSLControllerMain->Monitoring()
                                                : !w.ApdComPortMain->Open() && w.mnuCloseCOMPort->isEnabled();
            switch (event) {
            case TEvent::Line:
                rig.pty->Send("PS=WAITING\r");
                if (wait == TWait::Open)
                    QTRY_COMPARE(rig.tap.lines, QList<QByteArray>{"PS=WAITING"});
                break;
            case TEvent::DeviceLost:
                rig.pty.reset();
                if (wait == TWait::Open)
                    QTRY_VERIFY(!w.ApdComPortMain->Open());
                break;
            case TEvent::StopSignal:
                std::raise(SIGTERM);
                QTRY_VERIFY(!w.isVisible());
                break;
            case TEvent::CloseCommand: available = rig.ChooseFromFileMenu(w.mnuCloseCOMPort); break;
            case TEvent::OpenCommand: available = rig.ChooseFromFileMenu(w.mnuOpenCOMPort); break;
            case TEvent::Exit: available = rig.ChooseFromFileMenu(w.mnuExit); break;
            case TEvent::PortSettings:
                answer.emplace();
                w.mnuCOMPortSettings->trigger();
                break;
            }
        });
        if (wait == TWait::Open)
            w.mnuOpenCOMPort->trigger();
        else
            rig.ChooseFromFileMenu(w.mnuCloseCOMPort);

        QVERIFY(insideTheWait);
        QCOMPARE(available, commandAvailable);
        QCOMPARE(w.ApdComPortMain->Open(), portOpen);
        w.mnuFileClick();
        QVERIFY(portOpen ? rig.MenuSaysOpen() : rig.MenuSaysClosed());
        if (!portOpen)
            QVERIFY(rig.LampsDark());
        QCOMPARE(rig.tap.lines.size(), lines);
        QCOMPARE(rig.errors.size(), errors);
        for (const QString& error : rig.errors)
            QVERIFY2(error.contains(device), qPrintable(error));
        QCOMPARE(!w.isVisible(), windowClosed);
        const TIniFile settings(SettingsFilePath());
        QCOMPARE(settings.SectionExists(QStringLiteral("Port Settings")), windowClosed);
        if (event == TEvent::PortSettings)
            QCOMPARE(w.ApdComPortMain->Baud(), 19200);
        // Whatever ran meanwhile, the port still opens and closes as usual.
        if (!w.ApdComPortMain->Open() && rig.pty) {
            w.OpenPort();
            QVERIFY(w.ApdComPortMain->Open());
        }
        w.ClosePort();
        QVERIFY(!w.ApdComPortMain->Open());
    }
};

QTEST_MAIN(TestPortWaits)
#include "test_portwaits.moc"
