#include "SettingsFile.h"

#include "app/RdsReceiver.h"
#include "app/rdsMain.h"
#include "display/MMLedLabel.h"
#include "platform/base/Errors.h"
#include "platform/base/IniFile.h"
#include "platform/base/IntegerText.h"
#include "platform/widgets/ClickLabel.h"
#include "platform/widgets/SkinData.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QtTest>
#include <climits>
#include <memory>

namespace {

const QString kApp = QStringLiteral("Application");
const QPoint kDesignPlace(218, 154);

QRect monitor0() { return QGuiApplication::screens().front()->geometry(); }

// A main window whose settings are loaded again from the file, starting
// from the design place.
std::unique_ptr<TfrmMain> windowLoading(const QByteArray& file)
{
    SettingsFile::Write(file);
    auto w = std::make_unique<TfrmMain>();
    w->MoveFrameTo(kDesignPlace.x(), kDesignPlace.y());
    w->SetHeight(TfrmMain::MaxHeight);
    w->LoadAppSettings();
    return w;
}

} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { SettingsFile::Remove(); }
    void cleanupTestCase() { SettingsFile::Remove(); }

    void firstStartThenClose();
    void loadsKeyByKey_data();
    void loadsKeyByKey();
    void frequencyKeepsItsBytes_data();
    void frequencyKeepsItsBytes();
    void placesTheWindow_data();
    void placesTheWindow();
    void farStoredPlaces_data();
    void farStoredPlaces();
    void hiddenTerminalShrinksAfterCentring();
    void saveThenLoadRestoresEverything();
    void receiverChoicesAreWrittenOnlyOnceChanged();
    void receiverChoicesAreRead_data();
    void receiverChoicesAreRead();
    void unwritableFileKeepsTheWindowOpen();

private:
    QStringList errors_;
    std::optional<TScopedHook> sink_;
};

void TestAppSettings::initTestCase()
{
    sink_.emplace(Hooks::ErrorSink([this](const QString& m) { errors_ << m; }));
}

void TestAppSettings::firstStartThenClose()
{
    TfrmMain w;
    QCOMPARE(w.mmLabelRT->ScrollSpeed(), 1000);
    QCOMPARE(w.mmLabelPS->ScrollSpeed(), 1000);
    QVERIFY(!w.mmLabelPS->AutoScroll());
    QVERIFY(!w.mnuScrollingPS->isChecked());
    QVERIFY(!w.mmLabelRT->isHidden());
    QVERIFY(w.mnuShowRadioText->isChecked());
    QVERIFY(!w.mnuAutoOpenCOMPort->isChecked());
    QCOMPARE(w.mmLabelFreq->Caption(), QByteArray("104.7"));
    const QRect frame = w.FrameRect();
    QCOMPARE(frame.topLeft(),
             QPoint((monitor0().width() - frame.width()) / 2, (monitor0().height() - frame.height()) / 2));
    QVERIFY(w.mnuShowTerminal->isChecked());
    QCOMPARE(w.LabelHideTerm->text(), QStringLiteral("[ Hide Terminal ]"));
    QVERIFY(w.SkinDataMain->Active());
    QVERIFY(!QFile::exists(SettingsFilePath()));
    // Shown, with the skinned menu bar as tall as it grows: still centred.
    // (Only a shown window has frame margins, which no placement can know
    // before; they stand outside what is centred.)
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize placed = w.geometry().size();
    QCOMPARE(w.FrameRect().topLeft(),
             QPoint((monitor0().width() - placed.width()) / 2, (monitor0().height() - placed.height()) / 2));

    QVERIFY(w.FormClose());
    const QByteArray file = SettingsFile::Read();
    QVERIFY(file.startsWith("[Application]\n"));
    QVERIFY(file.indexOf("\n[Port Settings]\n") > 0);
    QCOMPARE(IniText::Keys(file, kApp),
             QStringList({"Dynamic PS", "Scroll Speed", "ShowRadioText", "MonitorNum", "Top", "Left", "ShowTerminal",
                          "AutoOpenComPort", "Skinned", "StnFreq"}));
    QCOMPARE(IniText::Value(file, kApp, u"StnFreq"), QStringLiteral("104.7"));
    QCOMPARE(IniText::Value(file, kApp, u"ShowTerminal"), QStringLiteral("1"));
    QVERIFY(errors_.isEmpty());
}

void TestAppSettings::loadsKeyByKey_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("dynamicPS");
    QTest::addColumn<bool>("radioText");
    QTest::addColumn<bool>("autoOpen");
    QTest::addColumn<QByteArray>("frequency");
    QTest::addColumn<bool>("terminal");

    QTest::newRow("empty section") << QByteArray("[Application]\n") << 1000 << false << true << false
                                   << QByteArray("104.7") << true;
    QTest::newRow("every key, other letter case")
        << QByteArray("[APPLICATION]\nscroll speed=250\ndynamic ps=1\nshowradiotext=0\nautoopencomport=1\n"
                      "stnfreq=88.1\nshowterminal=0\n")
        << 250 << true << false << true << QByteArray("88.1") << false;
    QTest::newRow("2 is true, a word is the default, hex period")
        << QByteArray("[Application]\nDynamic PS=2\nShowRadioText=yes\nScroll Speed=0x1F4\nShowTerminal=no\n") << 500
        << true << true << false << QByteArray("104.7") << true;
    QTest::newRow("frequency with a blank kept") << QByteArray("[Application]\nStnFreq=\"104 \"\n") << 1000 << false
                                                 << true << false << QByteArray("104 ") << true;
    QTest::newRow("frequency in UTF-8 becomes Windows-1252") << QByteArray("[Application]\nStnFreq=\xE2\x82\xAC"
                                                                           "98.1\n")
                                                             << 1000 << false << true << false
                                                             << QByteArray("\x80"
                                                                           "98.1")
                                                             << true;
    QTest::newRow("junk and comments around")
        << QByteArray("; mine\n[Application]\njunk\n;Scroll Speed=2000\nScroll Speed = 333\n[Port Settings]\n"
                      "Scroll Speed=2000\n")
        << 333 << false << true << false << QByteArray("104.7") << true;
}

void TestAppSettings::loadsKeyByKey()
{
    QFETCH(QByteArray, file);
    QFETCH(int, period);
    QFETCH(bool, dynamicPS);
    QFETCH(bool, radioText);
    QFETCH(bool, autoOpen);
    QFETCH(QByteArray, frequency);
    QFETCH(bool, terminal);

    auto w = windowLoading(file);
    QCOMPARE(w->mmLabelRT->ScrollSpeed(), period);
    QCOMPARE(w->mmLabelPS->ScrollSpeed(), period);
    QCOMPARE(w->mmLabelPS->AutoScroll(), dynamicPS);
    QCOMPARE(w->mnuScrollingPS->isChecked(), dynamicPS);
    QCOMPARE(!w->mmLabelRT->isHidden(), radioText);
    QCOMPARE(w->mnuShowRadioText->isChecked(), radioText);
    QCOMPARE(w->mnuAutoOpenCOMPort->isChecked(), autoOpen);
    QCOMPARE(w->mmLabelFreq->Caption(), frequency);
    QCOMPARE(w->mnuShowTerminal->isChecked(), terminal);
    QCOMPARE(w->LabelHideTerm->text(),
             terminal ? QStringLiteral("[ Hide Terminal ]") : QStringLiteral("[ Show Terminal ]"));
    QCOMPARE(w->Height(), terminal ? TfrmMain::MaxHeight : TfrmMain::MinHeight);
}

void TestAppSettings::frequencyKeepsItsBytes_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("shown"); // the frequency field's bytes after loading
    QTest::addColumn<QByteArray>("typed"); // set before saving; empty: left alone
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("8-bit degree sign") << QByteArray("98.5\xB0") << QByteArray("98.5\xB0") << QByteArray()
                                       << QByteArray("98.5\xB0");
    QTest::newRow("8-bit accented letters")
        << QByteArray("\xE9\xE8") << QByteArray("\xE9\xE8") << QByteArray() << QByteArray("\xE9\xE8");
    QTest::newRow("UTF-8 of an earlier version, left alone") << QByteArray("\xE2\x82\xAC"
                                                                           "9")
                                                             << QByteArray("\x80"
                                                                           "9")
                                                             << QByteArray()
                                                             << QByteArray("\xE2\x82\xAC"
                                                                           "9");
    QTest::newRow("typed euro sign") << QByteArray("\xE2\x82\xAC"
                                                   "9")
                                     << QByteArray("\x80"
                                                   "9")
                                     << QByteArray("\x80"
                                                   "8")
                                     << QByteArray("\x80"
                                                   "8");
}

// The settings file holds the frequency as the bytes the frequency field
// shows, and writes back what it read unchanged.
void TestAppSettings::frequencyKeepsItsBytes()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, saved);
    auto w = windowLoading("; mine\r\n[Application]\r\nStnFreq=" + stored + "\r\n");
    QCOMPARE(w->mmLabelFreq->Caption(), shown);
    if (!typed.isEmpty())
        w->mmLabelFreq->SetCaption(typed);
    w->SaveAppSettings();
    const QByteArray file = SettingsFile::Read();
    QVERIFY2(file.startsWith("; mine\r\n[Application]\r\nStnFreq=" + saved + "\r\n"), file.constData());
}

void TestAppSettings::placesTheWindow_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QPoint>("offset"); // from monitor 0's top-left
    QTest::addColumn<bool>("centred");

    QTest::newRow("Left and Top") << QByteArray("[Application]\nMonitorNum=0\nLeft=100\nTop=50\n") << QPoint(100, 50)
                                  << false;
    QTest::newRow("names in other letter case")
        << QByteArray("[Application]\nmonitornum=0\nLEFT=-40\ntop=-30\n") << QPoint(-40, -30) << false;
    QTest::newRow("MonitorNum out of range")
        << QByteArray("[Application]\nMonitorNum=2\nLeft=10\nTop=20\n") << QPoint(10, 20) << false;
    QTest::newRow("negative MonitorNum") << QByteArray("[Application]\nMonitorNum=-1\nLeft=10\nTop=20\n")
                                         << QPoint(10, 20) << false;
    QTest::newRow("Left without Top: the design top")
        << QByteArray("[Application]\nLeft=10\n") << QPoint(10, kDesignPlace.y()) << false;
    QTest::newRow("Left that is not a number: the design left")
        << QByteArray("[Application]\nLeft=abc\nTop=7\n") << QPoint(kDesignPlace.x(), 7) << false;
    QTest::newRow("right edge beyond the monitor's")
        << QByteArray("[Application]\nLeft=5000\nTop=3\n") << QPoint(5000, 3) << false;
    QTest::newRow("Top without Left: centred") << QByteArray("[Application]\nTop=5\n") << QPoint() << true;
    QTest::newRow("no keys: centred") << QByteArray("[Application]\nShowTerminal=1\n") << QPoint() << true;
}

void TestAppSettings::placesTheWindow()
{
    QFETCH(QByteArray, file);
    QFETCH(QPoint, offset);
    QFETCH(bool, centred);
    auto w = windowLoading(file);
    const QRect frame = w->FrameRect();
    const QRect m = monitor0();
    if (centred) {
        QCOMPARE(frame.topLeft(), QPoint((m.width() - frame.width()) / 2, (m.height() - frame.height()) / 2));
        return;
    }
    // A window reaching past the monitor's right edge ends on that edge.
    const int left = offset.x() + frame.width() < m.width() ? offset.x() : m.width() - frame.width();
    QCOMPARE(frame.topLeft(), m.topLeft() + QPoint(left, offset.y()));
}

void TestAppSettings::farStoredPlaces_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("onRightEdge"); // else at the stored left
    QTest::addColumn<bool>("lowest");      // at the last top a frame can have, else at the stored top
    QTest::newRow("Left and Top 2^31 - 1")
        << QByteArray("[Application]\nLeft=0x7FFFFFFF\nTop=0x7FFFFFFF\n") << true << true;
    QTest::newRow("Left one short of the largest int")
        << QByteArray("[Application]\nLeft=2147483646\nTop=-2147483648\n") << true << false;
    QTest::newRow("Left and Top -2^31") << QByteArray("[Application]\nLeft=$80000000\nTop=$80000000\n") << false
                                        << false;
}

// However far away the stored place, the window takes a place that exists,
// and the next save stores that place.
void TestAppSettings::farStoredPlaces()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, onRightEdge);
    QFETCH(bool, lowest);
    auto w = windowLoading(file);
    const QRect frame = w->FrameRect();
    const QRect m = monitor0();
    const QByteArray text = SettingsFile::Read();
    const qint64 storedLeft = ParseInteger(*IniText::Value(text, kApp, u"Left")).value();
    const qint64 storedTop = ParseInteger(*IniText::Value(text, kApp, u"Top")).value();
    QCOMPARE(frame.left(), onRightEdge ? m.right() + 1 - frame.width() : m.left() + storedLeft);
    QCOMPARE(frame.top(), lowest ? INT_MAX - frame.height() : m.top() + storedTop);

    w->SaveAppSettings();
    const QByteArray saved = SettingsFile::Read();
    QCOMPARE(IniText::Value(saved, kApp, u"Left"), QString::number(qint64(frame.left()) - m.left()));
    QCOMPARE(IniText::Value(saved, kApp, u"Top"), QString::number(qint64(frame.top()) - m.top()));
}

void TestAppSettings::hiddenTerminalShrinksAfterCentring()
{
    SettingsFile::Write("[Application]\nShowTerminal=0\n");
    TfrmMain probe; // the full design height, as the window is shown with it
    probe.SetHeight(TfrmMain::MaxHeight);
    const int fullHeight = probe.ShownFrameRect().height();
    auto w = windowLoading("[Application]\nShowTerminal=0\n");
    QCOMPARE(w->FrameRect().top(), (monitor0().height() - fullHeight) / 2);
    QCOMPARE(w->Height(), TfrmMain::MinHeight);
}

void TestAppSettings::saveThenLoadRestoresEverything()
{
    {
        TfrmMain w;
        w.mmLabelRT->SetScrollSpeed(250);
        w.mmLabelPS->SetAutoScroll(true);
        w.mmLabelRT->setVisible(false);
        w.mnuAutoOpenCOMPort->setChecked(true);
        w.mmLabelFreq->SetCaption("\xE9"
                                  "9.9 ");
        w.SetHeight(TfrmMain::MinHeight);
        w.MoveFrameTo(monitor0().left() + 40, monitor0().top() + 30);
        w.SetSkinned(false);
        w.SaveAppSettings();
    }
    TfrmMain w;
    QCOMPARE(w.mmLabelRT->ScrollSpeed(), 250);
    QCOMPARE(w.mmLabelPS->ScrollSpeed(), 250);
    QVERIFY(w.mmLabelPS->AutoScroll());
    QVERIFY(w.mmLabelRT->isHidden());
    QVERIFY(!w.mnuShowRadioText->isChecked());
    QVERIFY(w.mnuAutoOpenCOMPort->isChecked());
    QCOMPARE(w.mmLabelFreq->Caption(),
             QByteArray("\xE9"
                        "9.9 "));
    QCOMPARE(IniText::Value(SettingsFile::Read(), kApp, u"StnFreq"), QStringLiteral("\u00E99.9 "));
    QCOMPARE(w.Height(), TfrmMain::MinHeight);
    QVERIFY(!w.mnuShowTerminal->isChecked());
    QVERIFY(!w.SkinDataMain->Active());
    QVERIFY(!w.mnuSkinned->isChecked());
    QCOMPARE(w.FrameRect().topLeft(), monitor0().topLeft() + QPoint(40, 30));
}

// A user who never picks a receiver choice keeps the file byte for byte;
// one who does gets the key, which then stays, whatever is picked later.
void TestAppSettings::receiverChoicesAreWrittenOnlyOnceChanged()
{
    QVERIFY(TfrmMain().FormClose());
    const QByteArray before = SettingsFile::Read();
    {
        TfrmMain w;
        w.mnuTextWhole->trigger();
        w.mnuPtyRds->trigger();
        QVERIFY(w.FormClose());
    }
    QCOMPARE(SettingsFile::Read(), before);

    {
        TfrmMain w;
        w.mnuTextAsReceived->trigger();
        QVERIFY(w.FormClose());
    }
    QByteArray file = SettingsFile::Read();
    QCOMPARE(IniText::Value(file, kApp, u"Receiver Text Rule"), QStringLiteral("as received"));
    QVERIFY(!IniText::Keys(file, kApp).contains(QStringLiteral("PTY Names")));
    {
        TfrmMain w;
        QVERIFY(w.mnuTextAsReceived->isChecked() && !w.mnuTextWhole->isChecked());
        QCOMPARE(w.RdsReceiverMain->Rule(), TDisplayRule::AsReceived);
        w.mnuTextWhole->trigger();
        w.mnuPtyRbds->trigger();
        QVERIFY(w.FormClose());
    }
    file = SettingsFile::Read();
    QCOMPARE(IniText::Value(file, kApp, u"Receiver Text Rule"), QStringLiteral("whole"));
    QCOMPARE(IniText::Value(file, kApp, u"PTY Names"), QStringLiteral("RBDS"));
    QVERIFY(errors_.isEmpty());
}

void TestAppSettings::receiverChoicesAreRead_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("asReceived");
    QTest::addColumn<bool>("rbds");
    QTest::newRow("none: the defaults") << QByteArray("[Application]\n") << false << false;
    QTest::newRow("as written") << QByteArray("[Application]\nReceiver Text Rule=as received\nPTY Names=RBDS\n") << true
                                << true;
    QTest::newRow("other case, blanks") << QByteArray(
                                               "[application]\nreceiver text rule= AS RECEIVED \npty names=rbds\n")
                                        << true << true;
    QTest::newRow("unknown words: the defaults")
        << QByteArray("[Application]\nReceiver Text Rule=sometimes\nPTY Names=US\n") << false << false;
}

void TestAppSettings::receiverChoicesAreRead()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, asReceived);
    QFETCH(bool, rbds);
    const auto w = windowLoading(file);
    QCOMPARE(w->mnuTextAsReceived->isChecked(), asReceived);
    QCOMPARE(w->mnuTextWhole->isChecked(), !asReceived);
    QCOMPARE(w->RdsReceiverMain->Rule(), asReceived ? TDisplayRule::AsReceived : TDisplayRule::Whole);
    QCOMPARE(w->mnuPtyRbds->isChecked(), rbds);
    QCOMPARE(w->RdsReceiverMain->PtyTable(), rbds ? TPtyTable::Rbds : TPtyTable::Rds);
}

void TestAppSettings::unwritableFileKeepsTheWindowOpen()
{
    TfrmMain w;
    w.show();
    errors_.clear();
    SettingsFile::MakeUnwritable();
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(errors_, QStringList{"Unable to write to " + SettingsFilePath()});
    SettingsFile::Remove();
    QVERIFY(w.close());
}

QTEST_MAIN(TestAppSettings)
#include "test_appsettings.moc"
