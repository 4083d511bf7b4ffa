#include "PortConfig.h"
#include "SettingsFile.h"
#include "support/NetTestKit.h"
#include "support/SerialTestKit.h"

#include "app/rdsMain.h"
#include "platform/base/Errors.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/SerialDevices.h"
#include "platform/serial/ui/ApdStatusLight.h"
#include "platform/serial/ui/ComPortOptions.h"
#include "platform/widgets/AdTerminal.h"
#include "support/TestHooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <functional>

namespace {

using PortConfig::Config;
// Bauds, Paritys, Databits, Stopbits entry; DTR/DSR, RTS/CTS, transmit, receive boxes (0/1).
using Controls = QList<int>;

Controls controlsOf(const TComPortOptions& d)
{
    return {d.Bauds->ItemIndex(),  d.Paritys->ItemIndex(), d.Databits->ItemIndex(),     d.Stopbits->ItemIndex(),
            d.DTRRTS->isChecked(), d.RTSCTS->isChecked(),  d.SoftwareXmit->isChecked(), d.SoftwareRcv->isChecked()};
}

void setControls(TComPortOptions& d, const Controls& c)
{
    d.Bauds->SetItemIndex(c[0]);
    d.Paritys->SetItemIndex(c[1]);
    d.Databits->SetItemIndex(c[2]);
    d.Stopbits->SetItemIndex(c[3]);
    d.DTRRTS->setChecked(c[4]);
    d.RTSCTS->setChecked(c[5]);
    d.SoftwareXmit->setChecked(c[6]);
    d.SoftwareRcv->setChecked(c[7]);
}

const Config kStart{0, 9600, pNone, 8, 1, 0, swfNone, 17, 19};

// Answers the next port options dialog once it is shown (its port list is
// filled before that, with events running), and closes it in any case so
// that a failed check cannot leave the test waiting.
class DialogAnswer : public QObject {
public:
    explicit DialogAnswer(std::function<void(TComPortOptions&)> answer) : answer_(std::move(answer))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* dialog = qobject_cast<TComPortOptions*>(watched);
        if (dialog && e->type() == QEvent::Show) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, dialog, [this, dialog] {
                answer_(*dialog);
                if (dialog->isVisible())
                    dialog->reject();
            });
        }
        return false;
    }

private:
    std::function<void(TComPortOptions&)> answer_;
};

} // namespace

class TestPortOptions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { SettingsFile::Remove(); }

    void looksAsDesigned();
    void loadsControlsFromThePort_data();
    void loadsControlsFromThePort();
    void appliesControlsToThePort_data();
    void appliesControlsToThePort();
    void listsThePresentPorts();
    void choosingAnEntrySetsThePortNumber();
    void execLoadsAndAppliesOnOkOnly();
    void cancelLeavesThePortAndMonitoringAsBefore();
    void okOpensTheClosedPortWithTheChosenValues();
    void failedReopenLeavesThePortClosedWithTheNewValues();
    void aNetworkPortGreysWhatItHasNot();

private:
    QStringList errors_;
    std::optional<TScopedHook> sink_;
};

void TestPortOptions::initTestCase()
{
    SettingsFile::Remove();
    sink_.emplace(Hooks::ErrorSink([this](const QString& m) { errors_ << m; }));
}

void TestPortOptions::looksAsDesigned()
{
    TComPortOptions d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Com Port Options"));
    QCOMPARE(d.size(), QSize(512, 234));
    QCOMPARE(d.minimumSize(), d.maximumSize());
    QCOMPARE(d.Comports->title(), QStringLiteral("ComPorts"));
    QCOMPARE(d.Bauds->title(), QStringLiteral("&Baud rates:"));
    QCOMPARE(d.Paritys->title(), QStringLiteral("&Parity:"));
    QCOMPARE(d.Databits->title(), QStringLiteral("&Data bits:"));
    QCOMPARE(d.Stopbits->title(), QStringLiteral("&Stop bits:"));
    QCOMPARE(d.FlowControlBox->title(), QStringLiteral("&Flow control:"));
    QCOMPARE(d.Bauds->Count(), 10);
    QCOMPARE(d.Bauds->Item(0), QStringLiteral("300"));
    QCOMPARE(d.Bauds->Item(9), QStringLiteral("115200"));
    QCOMPARE(d.Paritys->Item(4), QStringLiteral("Space"));
    QCOMPARE(d.Databits->Item(3), QStringLiteral("5"));
    QCOMPARE(d.Stopbits->Item(1), QStringLiteral("2"));
    QCOMPARE(d.DTRRTS->text(), QStringLiteral("DTR/DSR"));
    QCOMPARE(d.RTSCTS->text(), QStringLiteral("RTS/CTS"));
    QCOMPARE(d.SoftwareXmit->text(), QStringLiteral("Software transmit"));
    QCOMPARE(d.SoftwareRcv->text(), QStringLiteral("Software receive"));
    QVERIFY(d.OK->isDefault());
    QCOMPARE(d.Cancel->text(), QStringLiteral("Cancel"));
    // Every control lies inside the client area.
    for (QWidget* child : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QVERIFY2(d.rect().contains(child->geometry()), qPrintable(child->objectName()));
}

void TestPortOptions::loadsControlsFromThePort_data()
{
    QTest::addColumn<Config>("config");
    QTest::addColumn<Controls>("controls");
    QTest::newRow("start") << Config{0, 9600, pNone, 8, 1, 0, swfNone, 0, 255} << Controls{5, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("speed not in the table shows 19200")
        << Config{0, 14400, pOdd, 7, 2, 5, swfTransmit, 17, 19} << Controls{6, 1, 1, 1, 1, 0, 1, 0};
    QTest::newRow("last entries") << Config{0, 115200, pSpace, 5, 2, 15, swfBoth, 17, 19}
                                  << Controls{9, 4, 3, 1, 1, 1, 1, 1};
    QTest::newRow("RTS/CTS, receive") << Config{0, 300, pMark, 6, 1, 10, swfReceive, 17, 19}
                                      << Controls{0, 3, 2, 0, 0, 1, 0, 1};
    QTest::newRow("values outside the lists choose nothing")
        << Config{0, 9600, TParity(7), 9, 0, 0, swfNone, 17, 19} << Controls{5, -1, -1, -1, 0, 0, 0, 0};
}

void TestPortOptions::loadsControlsFromThePort()
{
    QFETCH(Config, config);
    QFETCH(Controls, controls);
    TComPortOptions d;
    d.Paritys->SetItemIndex(2); // leftovers that loading must clear
    PortConfig::Apply(*d.ComPort(), config);
    d.LoadControls();
    QCOMPARE(controlsOf(d), controls);
    QCOMPARE(d.Edit1->text(), QString::number(config.XOnChar));
    QCOMPARE(d.Edit2->text(), QString::number(config.XOffChar));
}

void TestPortOptions::appliesControlsToThePort_data()
{
    QTest::addColumn<Config>("before");
    QTest::addColumn<Controls>("controls");
    QTest::addColumn<QString>("xon");
    QTest::addColumn<QString>("xoff");
    QTest::addColumn<Config>("after");

    QTest::newRow("unchanged") << kStart << Controls{5, 0, 0, 0, 0, 0, 0, 0} << "17"
                               << "19" << kStart;
    QTest::newRow("every control") << kStart << Controls{9, 4, 3, 1, 1, 1, 1, 1} << "1"
                                   << "2" << Config{0, 115200, pSpace, 5, 2, 15, swfBoth, 1, 2};
    QTest::newRow("pairs and halves") << kStart << Controls{0, 1, 2, 0, 1, 0, 0, 1} << "17"
                                      << "19" << Config{0, 300, pOdd, 6, 1, 5, swfReceive, 17, 19};
    QTest::newRow("RTS/CTS, transmit") << kStart << Controls{5, 0, 0, 0, 0, 1, 1, 0} << "17"
                                       << "19" << Config{0, 9600, pNone, 8, 1, 10, swfTransmit, 17, 19};
    QTest::newRow("Xon 300 is cut to 44") << kStart << Controls{5, 0, 0, 0, 0, 0, 0, 0} << "300"
                                          << "19" << Config{0, 9600, pNone, 8, 1, 0, swfNone, 44, 19};
    QTest::newRow("texts that are not integers are ignored") << kStart << Controls{5, 0, 0, 0, 0, 0, 0, 0} << "abc"
                                                             << "" << kStart;
    QTest::newRow("hex and negative") << kStart << Controls{5, 0, 0, 0, 0, 0, 0, 0} << "0x11"
                                      << "-1" << Config{0, 9600, pNone, 8, 1, 0, swfNone, 17, 255};
    QTest::newRow("speed not in the table becomes 19200")
        << Config{3, 14400, pNone, 8, 1, 0, swfNone, 17, 19} << Controls{6, 0, 0, 0, 0, 0, 0, 0} << "17"
        << "19" << Config{3, 19200, pNone, 8, 1, 0, swfNone, 17, 19};
    QTest::newRow("entries left unchosen keep their values")
        << Config{3, 9600, TParity(7), 9, 0, 0, swfNone, 17, 19} << Controls{5, -1, -1, -1, 0, 0, 0, 0} << "17"
        << "19" << Config{3, 9600, TParity(7), 9, 0, 0, swfNone, 17, 19};
}

void TestPortOptions::appliesControlsToThePort()
{
    QFETCH(Config, before);
    QFETCH(Controls, controls);
    QFETCH(QString, xon);
    QFETCH(QString, xoff);
    QFETCH(Config, after);
    TComPortOptions d;
    PortConfig::Apply(*d.ComPort(), before);
    d.LoadControls();
    setControls(d, controls);
    d.Edit1->setText(xon);
    d.Edit2->setText(xoff);
    d.ApplyControls();
    QCOMPARE(PortConfig::Of(*d.ComPort()), after);
}

void TestPortOptions::listsThePresentPorts()
{
    TComPortOptions d;
    d.ComPort()->SetComNumber(51); // never listed
    d.LoadControls();
    QStringList expected;
    for (int n = 1; n <= kMaxPortNumber; ++n)
        if (PortPresent(n))
            expected << "Direct to " + PortDisplayName(n);
    QStringList listed;
    for (int i = 0; i < d.PortComboBox->count(); ++i) {
        listed << d.PortComboBox->itemText(i);
        QVERIFY(listed.back().startsWith(QStringLiteral("Direct to COM%1").arg(d.PortComboBox->itemData(i).toInt())));
    }
    QCOMPARE(listed, expected);
    QCOMPARE(d.PortComboBox->currentIndex(), -1); // the configured port is not listed
    d.ApplyControls();
    QCOMPARE(d.ComPort()->ComNumber(), uint16_t(51));
}

void TestPortOptions::choosingAnEntrySetsThePortNumber()
{
    TComPortOptions d;
    d.LoadControls();
    d.PortComboBox->addItem(QStringLiteral("Direct to COM9  (/dev/ttyS8)"), 9);
    const int index = d.PortComboBox->count() - 1;
    d.PortComboBox->setCurrentIndex(index);
    QCOMPARE(d.ComPort()->ComNumber(), uint16_t(0)); // only the user's choice counts
    emit d.PortComboBox->activated(index);
    QCOMPARE(d.ComPort()->ComNumber(), uint16_t(9));
}

void TestPortOptions::execLoadsAndAppliesOnOkOnly()
{
    for (bool ok : {true, false}) {
        TComPortOptions d;
        PortConfig::Apply(*d.ComPort(), Config{0, 14400, pNone, 8, 1, 0, swfNone, 17, 19});
        DialogAnswer answer([ok](TComPortOptions& shown) {
            QCOMPARE(shown.Bauds->ItemIndex(), 6); // loaded before it was shown
            shown.Edit1->setText(QStringLiteral("300"));
            QTest::mouseClick(ok ? shown.OK : shown.Cancel, Qt::LeftButton);
        });
        QCOMPARE(d.exec(), ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
        const Config expected =
            ok ? Config{0, 19200, pNone, 8, 1, 0, swfNone, 44, 19} : Config{0, 14400, pNone, 8, 1, 0, swfNone, 17, 19};
        QCOMPARE(PortConfig::Of(*d.ComPort()), expected);
    }
}

void TestPortOptions::cancelLeavesThePortAndMonitoringAsBefore()
{
    TSerialTestSetup devices;
    TPtyPair pty;
    devices.Map(9, pty.SlavePath());
    TfrmMain w;
    const Config before{9, 4800, pEven, 7, 2, 5, swfReceive, 17, 19};
    PortConfig::Apply(*w.ApdComPortMain, before);
    w.OpenPort();
    QVERIFY(w.ApdSLControllerMain->Monitoring());
    QSignalSpy openChanges(w.ApdComPortMain, &TApdComPort::OpenChanged);
    QPointer<TComPortOptions> shownDialog;
    bool monitoringWhileShown = true;
    DialogAnswer answer([&](TComPortOptions& shown) {
        shownDialog = &shown;
        monitoringWhileShown = w.ApdSLControllerMain->Monitoring();
        QCOMPARE(shown.parent(), nullptr);
        QCOMPARE(PortConfig::Of(*shown.ComPort()), before);
        QCOMPARE(shown.PortComboBox->currentData().toInt(), 9);
        shown.Bauds->SetItemIndex(9);
        QTest::mouseClick(shown.Cancel, Qt::LeftButton);
    });
    w.ShowPortSettings();
    QVERIFY(!monitoringWhileShown);
    QVERIFY(w.ApdSLControllerMain->Monitoring());
    QVERIFY(w.ApdComPortMain->Open());
    QCOMPARE(openChanges.size(), 0); // never closed
    QCOMPARE(PortConfig::Of(*w.ApdComPortMain), before);
    QVERIFY(shownDialog.isNull()); // destroyed
    QVERIFY(errors_.isEmpty());
}

void TestPortOptions::okOpensTheClosedPortWithTheChosenValues()
{
    TSerialTestSetup devices;
    TPtyPair pty;
    devices.Map(9, pty.SlavePath());
    TfrmMain w;
    PortConfig::Apply(*w.ApdComPortMain, Config{0, 14400, pNone, 8, 1, 0, swfNone, 17, 19});
    QPointer<TComPortOptions> shownDialog;
    DialogAnswer answer([&](TComPortOptions& shown) {
        shownDialog = &shown;
        const int entry = shown.PortComboBox->findData(9);
        QVERIFY(entry >= 0);
        QVERIFY(shown.PortComboBox->itemText(entry).startsWith(QStringLiteral("Direct to COM9")));
        QCOMPARE(shown.PortComboBox->currentIndex(), -1); // port 0 is not listed
        shown.PortComboBox->setCurrentIndex(entry);
        emit shown.PortComboBox->activated(entry);
        shown.Paritys->SetItemIndex(2);
        shown.RTSCTS->setChecked(true);
        shown.Edit1->setText(QStringLiteral("300"));
        QTest::mouseClick(shown.OK, Qt::LeftButton);
    });
    w.ShowPortSettings();
    QVERIFY(shownDialog.isNull());
    QVERIFY(w.ApdComPortMain->Open());
    QVERIFY(w.ApdSLControllerMain->Monitoring());
    QCOMPARE(PortConfig::Of(*w.ApdComPortMain), (Config{9, 19200, pEven, 8, 1, 10, swfNone, 44, 19}));
    QVERIFY(errors_.isEmpty());
    w.ClosePort();
}

void TestPortOptions::failedReopenLeavesThePortClosedWithTheNewValues()
{
    TSerialTestSetup devices;
    TPtyPair pty;
    devices.Map(9, pty.SlavePath());
    TfrmMain w;
    PortConfig::Apply(*w.ApdComPortMain, Config{9, 9600, pNone, 8, 1, 0, swfNone, 17, 19});
    w.OpenPort();
    QPointer<TComPortOptions> shownDialog;
    DialogAnswer answer([&](TComPortOptions& shown) {
        shownDialog = &shown;
        devices.Map(9, QStringLiteral("/nonexistent/ttyGone")); // the port goes away meanwhile
        shown.Bauds->SetItemIndex(0);
        QTest::mouseClick(shown.OK, Qt::LeftButton);
    });
    errors_.clear();
    Guarded([&] { w.mnuCOMPortSettingsClick(); });
    QCOMPARE(errors_.size(), 1);
    QVERIFY(shownDialog.isNull());
    QVERIFY(!w.ApdComPortMain->Open());
    QCOMPARE(w.ApdComPortMain->Baud(), 300);
    QVERIFY(!w.ApdSLControllerMain->Monitoring());
    w.mnuFileClick();
    QVERIFY(w.mnuOpenCOMPort->isEnabled());
    QVERIFY(!w.mnuCloseCOMPort->isEnabled());
}

// Speed, character format and flow control mean nothing to a network port:
// greyed while one is chosen, their values kept for the serial ports.
void TestPortOptions::aNetworkPortGreysWhatItHasNot()
{
    TSerialTestSetup devices;
    TPtyPair pty;
    devices.Map({{45, QStringLiteral("tcp:%1").arg(Net::FreePort())}, {49, pty.SlavePath()}});
    TComPortOptions d;
    const Config chosen{45, 38400, pEven, 7, 2, 15, swfBoth, 17, 19};
    PortConfig::Apply(*d.ComPort(), chosen);
    d.LoadControls();
    const QList<QWidget*> serialOnly{d.Bauds, d.Paritys, d.Databits, d.Stopbits, d.FlowControlBox};
    const auto greyed = [&] {
        return std::all_of(serialOnly.begin(), serialOnly.end(), [](QWidget* w) { return !w->isEnabled(); });
    };
    const auto usable = [&] {
        return std::all_of(serialOnly.begin(), serialOnly.end(), [](QWidget* w) { return w->isEnabled(); });
    };
    QVERIFY(greyed());
    QVERIFY(d.PortComboBox->isEnabled() && d.OK->isEnabled());
    const Controls loaded = controlsOf(d);
    QCOMPARE(loaded, (Controls{7, 2, 1, 1, 1, 1, 1, 1}));

    const auto choose = [&](int port) {
        const int index = d.PortComboBox->findData(port);
        d.PortComboBox->setCurrentIndex(index);
        emit d.PortComboBox->activated(index);
    };
    choose(49);
    QVERIFY(usable());
    QCOMPARE(controlsOf(d), loaded);
    choose(45);
    QVERIFY(greyed());
    d.ApplyControls();
    QCOMPARE(PortConfig::Of(*d.ComPort()), chosen);
}

QTEST_MAIN(TestPortOptions)
#include "test_portoptions.moc"
