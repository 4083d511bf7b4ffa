// The main window: layout, menu, terminal toggle and its height rule, the
// skinned look and its menu refreshes, start and stop, frequency entry.
#include "app/FrontPanel.h"
#include "app/MainLayout.h"
#include "app/rdsMain.h"
#include "display/MMLedLabel.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Errors.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/ui/ApdStatusLight.h"
#include "platform/widgets/AdTerminal.h"
#include "platform/widgets/ClickLabel.h"
#include "platform/widgets/SkinData.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QtTest>

namespace {
const QColor kBlue(0, 0, 255), kSilver(192, 192, 192), kRed(255, 0, 0), kGreen(0, 128, 0), kBlack(0, 0, 0);

// Answers the frequency dialog from a script: "cancel", "ok" (as shown) or
// "ok:TEXT" (type TEXT over the selection, then Enter). Records the text
// each showing of the dialog offered.
class DialogScript : public QObject {
public:
    explicit DialogScript(QStringList answers) : answers_(std::move(answers)) { qApp->installEventFilter(this); }
    ~DialogScript() override { qApp->removeEventFilter(this); }

    QStringList shown;
    QStringList captions;
    bool overran = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->objectName() == QLatin1String("InputQueryDlg")) {
            auto* dlg = static_cast<QWidget*>(o);
            QMetaObject::invokeMethod(
                this, [this, dlg = QPointer<QWidget>(dlg)] { Answer(dlg); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Answer(QWidget* dlg)
    {
        if (!dlg)
            return;
        auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("Edit"));
        shown << edit->text();
        captions << dlg->windowTitle();
        QString answer = answers_.isEmpty() ? QString() : answers_.takeFirst();
        if (answer.isNull()) { // the script ran out: end the loop with a valid entry
            overran = true;
            answer = QStringLiteral("ok:1");
        }
        if (answer == QLatin1String("cancel")) {
            QTest::keyClick(dlg, Qt::Key_Escape);
            return;
        }
        if (answer.startsWith(QLatin1String("ok:"))) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, answer.mid(3));
        }
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QStringList answers_;
};
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Start from the first-start defaults: no settings file beside us.
        QFile::remove(SettingsFilePath());
        QDir().rmdir(SettingsFilePath());
    }

    void init()
    {
        errors_.clear();
        sink_.emplace(Hooks::ErrorSink([this](const QString& m) { errors_ << m; }));
    }
    void cleanup()
    {
        sink_.reset();
        QFile::remove(SettingsFilePath()); // what a closed window saved
    }

    void controlsStandWhereTheFrontPanelHasThem()
    {
        TfrmMain w;
        QCOMPARE(w.windowTitle(), QStringLiteral(" Dialmira"));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(w.centralWidget()->size(), QSize(602, 434));
        QCOMPARE(w.PanelRadio->geometry(), QRect(0, 0, 602, 186));
        QCOMPARE(w.Image1->geometry(), QRect(0, 0, 600, 186));
        QCOMPARE(w.PanelBottom->geometry(), QRect(0, 393, 602, 41));
        QCOMPARE(w.PanelLeft->geometry(), QRect(0, 186, 15, 207));
        QCOMPARE(w.PanelRight->geometry(), QRect(587, 186, 15, 207));
        QCOMPARE(w.PanelTerminal->geometry(), QRect(15, 186, 572, 207));
        QCOMPARE(w.mmLabelPS->geometry(), QRect(155, 70, 92, 17));
        QCOMPARE(w.mmLabelRT->geometry(), QRect(155, 90, 279, 17));
        QCOMPARE(w.mmLabelFreq->geometry(), QRect(375, 70, 59, 17));
        QCOMPARE(w.mmLabelFreq->Caption(), QByteArray("104.7"));
        QCOMPARE(w.mmLabelFreq->Alignment(), taRightJustify);
        QCOMPARE(w.LabelHideTerm->geometry(), QRect(485, 169, 90, 13));
        QCOMPARE(w.LabelHideTerm->text(), QStringLiteral("[ Hide Terminal ]"));
        QCOMPARE(w.LabelHideTerm->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(w.LabelHideTerm->font().pixelSize(), 11);
        QCOMPARE(w.LabelHideTerm->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(w.LabelRT->geometry(), QRect(54, 82, 28, 24));
        QCOMPARE(w.LabelRT->toolTip(), QStringLiteral("Toggle RadioText"));
        const TApdStatusLight* lamps[] = {w.ApdStatusLight1, w.ApdStatusLight2, w.ApdStatusLight3, w.ApdStatusLight4,
                                          w.ApdStatusLight5, w.ApdStatusLight6, w.ApdStatusLight7, w.ApdStatusLight8};
        const int lefts[] = {15, 31, 47, 63, 80, 96, 112, 128};
        const char* hints[] = {"Break", "CTS", "DCD", "DSR", "Error", "Ring", "RX (Receive)", "TX (transmit)"};
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(lamps[i]->parentWidget(), w.PanelBottom);
            QCOMPARE(lamps[i]->geometry(), QRect(lefts[i], 16, 13, 13));
            QCOMPARE(lamps[i]->toolTip(), QString::fromLatin1(hints[i]));
            QVERIFY(!lamps[i]->Lit());
        }
    }

    void menuHasEveryItemInOrder()
    {
        TfrmMain w;
        auto describe = [](QMenu* menu) {
            QStringList items;
            for (QAction* a : menu->actions()) {
                QString d = a->isSeparator() ? QStringLiteral("-") : a->text();
                if (a->menu())
                    d += QStringLiteral(" >");
                if (a->isCheckable())
                    d += QStringLiteral(" [x]");
                if (!a->shortcut().isEmpty())
                    d += u' ' + a->shortcut().toString();
                if (a->data().toInt())
                    d += QStringLiteral(" #%1").arg(a->data().toInt());
                if (!a->isEnabled())
                    d += QStringLiteral(" (disabled)");
                items << d;
            }
            return items;
        };
        QStringList bar;
        for (QAction* a : w.menuBar()->actions())
            bar << a->text();
        QCOMPARE(bar, (QStringList{"&File", "&Edit", "&View", "&Help"}));
        QCOMPARE(describe(w.mnuFile),
                 (QStringList{"&Open COM Port", "C&lose COM Port (disabled)", "-", "Ca&pture to File...",
                              "Stop Cap&ture (disabled)", "-", "E&xit"}));
        QCOMPARE(describe(w.mnuEdit),
                 (QStringList{"Auto-Open COM Port [x]", "Scrolling PS [x]", "-", "COM Port Settings",
                              "Change Frequency Setting", "Radio Text Scroll Speed >", "Terminal Scroll-Back...", "-",
                              "Receiver Text Rule >", "PTY Names >", "Reception >"}));
        QCOMPARE(describe(w.mnuReception),
                 (QStringList{"Ideal [x]", "Through the air [x]", "-", "Block Error Rate...", "Block Error Seed...",
                              "Group Sequence..."}));
        QVERIFY(w.ReceptionGroup->isExclusive() && w.mnuIdeal->isChecked());
        QCOMPARE(describe(w.mnuReceiverTextRule), (QStringList{"Whole [x]", "As Received [x]"}));
        QCOMPARE(describe(w.mnuPtyNames), (QStringList{"RDS (Europe) [x]", "RBDS (North America) [x]"}));
        QVERIFY(w.ReceiverTextRuleGroup->isExclusive() && w.PtyNamesGroup->isExclusive());
        QVERIFY(w.mnuTextWhole->isChecked() && w.mnuPtyRds->isChecked());
        QCOMPARE(describe(w.mnuScrollSpeed),
                 (QStringList{"0.5 cps [x] #2000", "1 cps [x] #1000", "2 cps [x] #500", "3 cps [x] #333",
                              "4 cps [x] #250"}));
        QCOMPARE(describe(w.mnuView),
                 (QStringList{"Show Radio Text [x] Ctrl+R", "&Show Terminal [x] Ctrl+T", "-", "Skinned Appearance [x]",
                              "-", "Status Line [x]", "Show Arrival Times [x]", "Show Bytes Escaped [x]"}));
        QCOMPARE(describe(w.Help1), (QStringList{"Contents", "-", "&About"}));
        QVERIFY(w.ScrollSpeedGroup->isExclusive());
    }

    void heightMapsOntoTheClientArea_data()
    {
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("held");   // what Height() reports afterwards
        QTest::addColumn<int>("client"); // client height below the menu bar
        QTest::newRow("maximum: the designed client area") << 480 << 480 << 434;
        QTest::newRow("minimum: radio panel and lamp row") << 240 << 240 << 227;
        QTest::newRow("hidden band top") << 250 << 250 << 227;
        QTest::newRow("first shown height") << 251 << 251 << 227;
        QTest::newRow("frame rows beyond the minimum") << 274 << 274 << 228;
        QTest::newRow("below the minimum is held at it") << 100 << 240 << 227;
        QTest::newRow("above the maximum is held at it") << 900 << 480 << 434;
    }
    void heightMapsOntoTheClientArea()
    {
        QFETCH(int, outer);
        QFETCH(int, held);
        QFETCH(int, client);
        TfrmMain w;
        w.SetHeight(outer);
        QCOMPARE(w.Height(), held);
        QCOMPARE(MainLayout::ClientHeightFor(held), client);
        QCOMPARE(w.centralWidget()->height(), client);
        QCOMPARE(w.height(), w.menuBar()->sizeHint().height() + client);
        QCOMPARE(w.width(), 602);
    }

    void hiddenTerminalLeavesRadioAndLampsWhole()
    {
        TfrmMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.SetHeight(TfrmMain::MaxHeight);
        w.ToggleTerminal();
        QCOMPARE(w.Height(), 240);
        QWidget* client = w.centralWidget();
        QCOMPARE(client->height(), 227);
        QCOMPARE(w.PanelBottom->geometry(), QRect(0, 186, 602, 41));
        QCOMPARE(w.PanelRadio->geometry(), QRect(0, 0, 602, 186));
        QCOMPARE(w.PanelTerminal->height(), 0);
        // The "[ Show Terminal ]" label is whole, on top, and takes the click.
        const QRect label(w.LabelHideTerm->mapTo(client, QPoint(0, 0)), w.LabelHideTerm->size());
        QVERIFY(client->rect().contains(label));
        QVERIFY(!label.intersects(w.PanelBottom->geometry()));
        QCOMPARE(client->childAt(label.center()), w.LabelHideTerm);
        QTest::mouseClick(w.LabelHideTerm, Qt::LeftButton);
        QCOMPARE(w.Height(), 480);
        QCOMPARE(client->height(), 434);
        QVERIFY(w.AdTerminalMain->isVisible());
    }

    void toggleTerminalFollowsTheTenPixelRule_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("shownBefore");
        QTest::newRow("maximum") << 480 << true;
        QTest::newRow("one above the band") << 251 << true;
        QTest::newRow("exactly MinHeight + 10") << 250 << false;
        QTest::newRow("minimum") << 240 << false;
    }
    void toggleTerminalFollowsTheTenPixelRule()
    {
        QFETCH(int, height);
        QFETCH(bool, shownBefore);
        TfrmMain w;
        w.SetHeight(height);
        w.mnuViewClick();
        QCOMPARE(w.mnuShowTerminal->isChecked(), shownBefore);

        w.ToggleTerminal();
        QCOMPARE(w.Height(), shownBefore ? 240 : 480);
        QCOMPARE(w.LabelHideTerm->text(),
                 shownBefore ? QStringLiteral("[ Show Terminal ]") : QStringLiteral("[ Hide Terminal ]"));
        QCOMPARE(w.AdTerminalMain->isHidden(), shownBefore);
        QCOMPARE(w.mnuShowTerminal->isChecked(), !shownBefore);

        w.ToggleTerminal();
        QCOMPARE(w.Height(), shownBefore ? 480 : 240);
        QCOMPARE(w.AdTerminalMain->isHidden(), !shownBefore);
        QCOMPARE(w.mnuShowTerminal->isChecked(), shownBefore);
    }

    void menuAndLabelBothToggle()
    {
        TfrmMain w;
        w.mnuShowTerminal->trigger();
        QCOMPARE(w.Height(), 240);
        QVERIFY(!w.mnuShowTerminal->isChecked());
        emit w.LabelHideTerm->Clicked();
        QCOMPARE(w.Height(), 480);
        QVERIFY(w.mnuShowTerminal->isChecked());
    }

    void viewMenuMirrorsTheState()
    {
        TfrmMain w;
        w.mmLabelRT->setVisible(false);
        w.SetHeight(TfrmMain::MaxHeight);
        w.SkinDataMain->SetActive(true);
        w.mnuShowRadioText->setChecked(true);
        w.mnuShowTerminal->setChecked(false);
        w.mnuSkinned->setChecked(false);
        const int refreshes = w.SkinDataMain->MenuRefreshCount();
        emit w.mnuView->aboutToShow();
        QVERIFY(!w.mnuShowRadioText->isChecked());
        QVERIFY(w.mnuShowTerminal->isChecked());
        QVERIFY(w.mnuSkinned->isChecked());
        QCOMPARE(w.SkinDataMain->MenuRefreshCount(), refreshes);
    }

    void skinnedAndPlainColours()
    {
        TfrmMain w;
        const auto lamps = w.findChildren<TApdStatusLight*>();
        QCOMPARE(lamps.size(), 8);

        w.SetSkinned(true);
        QVERIFY(w.SkinDataMain->Active());
        QVERIFY(w.mnuSkinned->isChecked());
        for (const TApdStatusLight* lamp : lamps) {
            QCOMPARE(lamp->LitColor(), kBlue);
            QCOMPARE(lamp->NotLitColor(), kSilver);
        }
        QCOMPARE(w.AdTerminalMain->Color(), w.SkinDataMain->ButtonFaceColor());
        QCOMPARE(w.AdTerminalMain->FontColor(), kBlue);

        w.SetSkinned(false);
        QVERIFY(!w.SkinDataMain->Active());
        QVERIFY(!w.mnuSkinned->isChecked());
        for (const TApdStatusLight* lamp : lamps) {
            QCOMPARE(lamp->LitColor(), kRed);
            QCOMPARE(lamp->NotLitColor(), kGreen);
        }
        QCOMPARE(w.AdTerminalMain->Color(), kBlack);
        QCOMPARE(w.AdTerminalMain->FontColor(), kSilver);
    }

    void skinnedMenuItemFlipsTheLook()
    {
        TfrmMain w;
        w.SetSkinned(false);
        QVERIFY(!w.SkinDataMain->Active());
        w.mnuSkinned->trigger(); // as a click: Qt's own flip is taken back, the handler flips
        QVERIFY(w.SkinDataMain->Active());
        QVERIFY(w.mnuSkinned->isChecked());
        w.mnuSkinned->trigger();
        QVERIFY(!w.SkinDataMain->Active());
        QVERIFY(!w.mnuSkinned->isChecked());
    }

    void skinThemesTheWindowAndRestoresIt()
    {
        TfrmMain w;
        w.SetSkinned(false);
        const QColor plainWindow = w.palette().color(QPalette::Window);
        const QString plainSheet = w.menuBar()->styleSheet();
        w.SetSkinned(true);
        QVERIFY(w.palette().brush(QPalette::Window).texture().width() > 0); // brushed metal
        QVERIFY(w.palette().color(QPalette::Window).lightness() < 80);      // dark
        QVERIFY(w.menuBar()->styleSheet().contains(QLatin1String("QMenu")));
        QVERIFY(!w.styleSheet().isEmpty());
        w.SetSkinned(false);
        QCOMPARE(w.palette().color(QPalette::Window), plainWindow);
        QCOMPARE(w.palette().brush(QPalette::Window).style(), Qt::SolidPattern);
        QCOMPARE(w.menuBar()->styleSheet(), plainSheet);
        QVERIFY(w.styleSheet().isEmpty());
    }

    void autoOpenItemOnlyFlipsItsCheck()
    {
        TfrmMain w;
        const bool was = w.mnuAutoOpenCOMPort->isChecked();
        const bool portWasOpen = w.ApdComPortMain->Open();
        w.mnuAutoOpenCOMPort->trigger();
        QCOMPARE(w.mnuAutoOpenCOMPort->isChecked(), !was);
        QCOMPARE(w.ApdComPortMain->Open(), portWasOpen);
        w.mnuAutoOpenCOMPort->trigger();
        QCOMPARE(w.mnuAutoOpenCOMPort->isChecked(), was);
        QCOMPARE(w.ApdComPortMain->Open(), portWasOpen);
        QVERIFY(errors_.isEmpty());
    }

    // Which operations request the skinned-menu refresh, skinned and plain.
    void menuRefreshRequests_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("skinned");
        QTest::addColumn<int>("requests");
        QTest::newRow("ToggleTerminal, skinned") << "ToggleTerminal" << true << 1;
        QTest::newRow("ToggleTerminal, plain") << "ToggleTerminal" << false << 0;
        QTest::newRow("SetSkinned(true)") << "SetSkinnedOn" << false << 1;
        QTest::newRow("SetSkinned(true), already on") << "SetSkinnedOn" << true << 1;
        QTest::newRow("SetSkinned(false)") << "SetSkinnedOff" << true << 0;
        QTest::newRow("Auto-Open, skinned") << "AutoOpen" << true << 1;
        QTest::newRow("Auto-Open, plain") << "AutoOpen" << false << 0;
        QTest::newRow("View menu drops down") << "ViewMenu" << true << 0;
        QTest::newRow("Skinned item switches it off") << "SkinnedItem" << true << 0;
        QTest::newRow("Skinned item switches it on") << "SkinnedItem" << false << 1;
    }
    void menuRefreshRequests()
    {
        QFETCH(QString, operation);
        QFETCH(bool, skinned);
        QFETCH(int, requests);
        TfrmMain w;
        w.SetSkinned(skinned);
        const int before = w.SkinDataMain->MenuRefreshCount();
        if (operation == QLatin1String("ToggleTerminal"))
            w.ToggleTerminal();
        else if (operation == QLatin1String("SetSkinnedOn"))
            w.SetSkinned(true);
        else if (operation == QLatin1String("SetSkinnedOff"))
            w.SetSkinned(false);
        else if (operation == QLatin1String("AutoOpen"))
            w.mnuAutoOpenCOMPort->trigger();
        else if (operation == QLatin1String("ViewMenu"))
            emit w.mnuView->aboutToShow();
        else if (operation == QLatin1String("SkinnedItem"))
            w.mnuSkinned->trigger();
        QCOMPARE(w.SkinDataMain->MenuRefreshCount() - before, requests);
    }

    void formShowRunsOncePerWindowInItsOrder()
    {
        for (int round = 0; round < 2; ++round) { // a second window gets its own first show
            TfrmMain w;
            w.mnuAutoOpenCOMPort->setChecked(false);
            w.mnuShowTerminal->setChecked(false);
            w.SkinDataMain->SetActive(true);
            w.SetHeight(245);
            QVERIFY(!w.mmLabelRT->AutoScroll());
            w.show();
            QVERIFY(w.mmLabelRT->AutoScroll());    // 1. RadioText scrolls
            QVERIFY(w.AdTerminalMain->isHidden()); // 3. terminal follows the check
            QCOMPARE(w.Height(), 240);             // 4. skinned and short: back to the minimum
            w.mmLabelRT->SetAutoScroll(false);
            w.mnuShowTerminal->setChecked(true);
            w.hide();
            w.show();
            QVERIFY(!w.mmLabelRT->AutoScroll()); // not run again
            QVERIFY(w.AdTerminalMain->isHidden());
        }
        QVERIFY(errors_.isEmpty());
    }

    void formShowLeavesAPlainShortWindowAlone()
    {
        TfrmMain w;
        w.mnuAutoOpenCOMPort->setChecked(false);
        w.SetSkinned(false);
        w.mnuShowTerminal->setChecked(true);
        w.SetHeight(245);
        w.show();
        QCOMPARE(w.Height(), 245);
        QVERIFY(!w.AdTerminalMain->isHidden());
    }

    void startupChecksTheItemOfTheLoadedPeriod()
    {
        TfrmMain w;
        QAction* checked = w.ScrollSpeedGroup->checkedAction();
        QVERIFY(checked);
        QCOMPARE(checked->data().toInt(), w.mmLabelRT->ScrollSpeed());
    }

    void closingRunsTheStopSequence()
    {
        auto* w = new TfrmMain;
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TfrmMain> alive(w);
        w->show();
        w->mnuExit->trigger();
        QVERIFY(!w->isVisible());
        QVERIFY(errors_.isEmpty());
        QTRY_VERIFY(alive.isNull());
    }

    void errorInFormShowStillShowsTheWindow()
    {
        // Auto-open of a port number that names no device.
        QFile ini(SettingsFilePath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Application]\r\nAutoOpenComPort=1\r\nShowTerminal=0\r\nSkinned=0\r\n"
                  "[Port Settings]\r\nPort=49\r\n");
        ini.close();
        TfrmMain w;
        w.AdTerminalMain->setVisible(true);
        w.show();
        QVERIFY(w.isVisible());
        QVERIFY(w.mmLabelRT->AutoScroll());     // the step before the error ran
        QVERIFY(!w.AdTerminalMain->isHidden()); // the steps after it did not
        QVERIFY(!w.ApdComPortMain->Open());
        QCOMPARE(errors_.size(), 1);
        QVERIFY2(errors_[0].contains(QLatin1String("ie_BadId")), qPrintable(errors_[0]));
        // Short, as the settings asked: the terminal left visible has no room
        // there and covers nothing of the front panel.
        QCOMPARE(w.Height(), TfrmMain::MinHeight);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        verifyFrontPanelUncovered(w);
        QVERIFY(w.AdTerminalMain->visibleRegion().isEmpty());
    }

    void shortWindowNeverShowsTheTerminal_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("minimum") << 240;
        QTest::newRow("top of the hidden band") << 250;
    }
    void shortWindowNeverShowsTheTerminal()
    {
        // Whatever left the terminal visible, a window that short has no
        // room for it.
        QFETCH(int, height);
        TfrmMain w;
        w.mnuAutoOpenCOMPort->setChecked(false);
        w.mnuShowTerminal->setChecked(true);
        w.SetHeight(height);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.AdTerminalMain->isHidden());
        QCOMPARE(w.PanelTerminal->height(), 0);
        verifyFrontPanelUncovered(w);
        w.SetHeight(TfrmMain::MaxHeight); // room again: there it is, whole
        QCOMPARE(w.PanelTerminal->geometry(), QRect(15, 186, 572, 207));
        QCOMPARE(w.AdTerminalMain->geometry(), QRect(QPoint(0, 0), QSize(572, 207)));
    }

    void errorInFormCloseKeepsTheWindowOpen()
    {
        // A folder where the settings file belongs: no write can succeed,
        // not even root's.
        QVERIFY(QDir().mkpath(SettingsFilePath()));
        TfrmMain w;
        w.show();
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QCOMPARE(errors_, QStringList{QStringLiteral("Unable to write to %1").arg(SettingsFilePath())});
        QVERIFY(QDir().rmdir(SettingsFilePath()));
        QVERIFY(w.close()); // fixed: the stop sequence runs through and the window goes
        QVERIFY(!w.isVisible());
        QCOMPARE(errors_.size(), 1);
        QVERIFY(QFile::exists(SettingsFilePath()));
    }

    void frequencyEntry_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("result");
        QTest::newRow("Cancel keeps a valid frequency")
            << QByteArray("104.7") << QStringList{"cancel"} << QStringList{"104.7"} << QByteArray("104.7");
        QTest::newRow("OK with a new frequency")
            << QByteArray("104.7") << QStringList{"ok:98.4"} << QStringList{"104.7"} << QByteArray("98.4");
        QTest::newRow("OK unchanged") << QByteArray("104.7") << QStringList{"ok"} << QStringList{"104.7"}
                                      << QByteArray("104.7");
        QTest::newRow("empty comes back, Cancel comes back, then valid")
            << QByteArray("104.7") << QStringList{"ok:", "cancel", "ok:99.1"} << QStringList{"104.7", "", ""}
            << QByteArray("99.1");
        QTest::newRow("six characters come back as typed")
            << QByteArray("104.7") << QStringList{"ok:123456", "cancel", "ok:88.8"}
            << QStringList{"104.7", "123456", "123456"} << QByteArray("88.8");
        QTest::newRow("a trailing blank counts and stays")
            << QByteArray("104.7") << QStringList{"ok:98.1 "} << QStringList{"104.7"} << QByteArray("98.1 ");
        QTest::newRow("a stored 8-bit text is offered as its characters")
            << QByteArray("98.5\xB0") << QStringList{"ok"} << QStringList{QStringLiteral("98.5\u00B0")}
            << QByteArray("98.5\xB0");
        QTest::newRow("a stored text too long: Cancel never ends it")
            << QByteArray("1234567") << QStringList{"cancel", "cancel", "cancel", "ok:87.5"}
            << QStringList{"1234567", "1234567", "1234567", "1234567"} << QByteArray("87.5");
        QTest::newRow("an empty stored text: Cancel never ends it")
            << QByteArray("") << QStringList{"cancel", "cancel", "ok:90"} << QStringList{"", "", ""}
            << QByteArray("90");
    }
    void frequencyEntry()
    {
        QFETCH(QByteArray, start);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, result);
        TfrmMain w;
        w.mmLabelFreq->SetCaption(start);
        DialogScript script(answers);
        w.mnuChangeFreq->trigger();
        QVERIFY(!script.overran);
        QCOMPARE(script.shown, shown);
        for (const QString& c : script.captions)
            QCOMPARE(c, QStringLiteral("Update Frequency"));
        QCOMPARE(w.mmLabelFreq->Caption(), result);
        QVERIFY(errors_.isEmpty());
    }

    void frontPanelIsCrispAtEveryRatio_data()
    {
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("1.5x") << 1.5;
        QTest::newRow("2x") << 2.0;
    }
    void frontPanelIsCrispAtEveryRatio()
    {
        QFETCH(qreal, dpr);
        const QImage img = TFrontPanel::Render(dpr);
        QCOMPARE(img.size(), QSize(qCeil(600 * dpr), qCeil(186 * dpr)));
        QCOMPARE(img.devicePixelRatio(), dpr);
        auto at = [&](int x, int y) { return QColor(img.pixel(int(x * dpr), int(y * dpr))); };
        // The knob's aluminium cap sits under the RadioText hot spot...
        QVERIFY(at(68, 94).lightness() > 110);
        // ...the display window behind the LED fields is near black...
        for (QPoint p : {QPoint(200, 78), QPoint(300, 98), QPoint(400, 78)})
            QVERIFY2(at(p.x(), p.y()).lightness() < 40, qPrintable(QStringLiteral("at %1,%2").arg(p.x()).arg(p.y())));
        // ...and the body around them is dark metal, not empty.
        QVERIFY(at(300, 10).lightness() > 10 && at(300, 10).lightness() < 110);
    }

private:
    // The front panel's fields, its picture and the terminal label take
    // what is at their place: nothing lies over them.
    static void verifyFrontPanelUncovered(TfrmMain& w)
    {
        QWidget* client = w.centralWidget();
        const QList<std::pair<QWidget*, QPoint>> spots = {
            {w.mmLabelRT, w.mmLabelRT->geometry().center()},
            {w.mmLabelPS, w.mmLabelPS->geometry().center()},
            {w.LabelHideTerm, w.LabelHideTerm->geometry().center()},
            {w.Image1, QPoint(300, 160)}, // the preset keys
            {w.Image1, QPoint(300, 184)}, // the panel's last row
        };
        for (const auto& [part, at] : spots)
            QCOMPARE(client->childAt(w.PanelRadio->mapTo(client, at)), part);
        QVERIFY(!w.PanelTerminal->geometry().intersects(w.PanelRadio->geometry()));
    }

    QStringList errors_;
    std::optional<TScopedHook> sink_;
};

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
