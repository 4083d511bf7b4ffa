// The About dialog: controls, system sections, Application Info, menu rules.
#include "about/AboutFrm.h"
#include "app/rdsMain.h"
#include "display/MMLedLabel.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/system/OSInfo.h"
#include "platform/widgets/SkinData.h"
#include "platform/widgets/fcLabel.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {
QStringList topLevel(const QTreeWidget* tree)
{
    QStringList titles;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        titles << tree->topLevelItem(i)->text(0);
    return titles;
}

QStringList childLines(const QTreeWidgetItem* item)
{
    QStringList lines;
    for (int i = 0; i < item->childCount(); ++i)
        lines << item->child(i)->text(0);
    return lines;
}

int expandedCount(const QTreeWidget* tree)
{
    int n = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        n += tree->topLevelItem(i)->isExpanded();
    return n;
}

void checkFont(const QWidget* w, bool bold)
{
    QCOMPARE(w->font().family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(w->font().pixelSize(), 11);
    QCOMPARE(w->font().bold(), bold);
}

// Runs ShowAbout and hands the dialog, as it would be shown, to check.
void showAbout(TfrmMain& main, const std::function<void(TfrmAbout*)>& check)
{
    bool ran = false;
    {
        const auto hook = Hooks::AboutBeforeRun([&](TfrmAbout* dialog) {
            ran = true;
            check(dialog);
            return false;
        });
        main.ShowAbout();
    }
    QVERIFY(ran);
    QVERIFY(frmAbout == nullptr);
}
} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void controlsAsDesigned()
    {
        TfrmAbout dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("About "));
        QCOMPARE(dlg.size(), QSize(342, 361));
        QCOMPARE(dlg.PanelTop->geometry(), QRect(0, 0, 342, 129));
        QCOMPARE(dlg.PanelBottom->geometry(), QRect(0, 320, 342, 41));
        QCOMPARE(dlg.BtnOK->geometry(), QRect(134, 8, 75, 25));
        QCOMPARE(dlg.BtnOK->text(), QStringLiteral("&OK"));
        QCOMPARE(dlg.Label1->geometry(), QRect(46, 80, 47, 14));
        QCOMPARE(dlg.Label1->text(), QStringLiteral("Version:"));
        QCOMPARE(dlg.LabelVersion->text(), QStringLiteral("Unknown"));
        QCOMPARE(dlg.GroupBox1->title(), QStringLiteral(" System Information "));
        checkFont(&dlg, false);
        checkFont(dlg.BtnOK, false);
        checkFont(dlg.Label1, true);
        checkFont(dlg.LabelVersion, false);
        checkFont(dlg.GroupBox1, true);
        checkFont(dlg.TVSysInfo, false);
        QVERIFY(dlg.PanelLogo->isHidden());
        QCOMPARE(dlg.fcLabelSignature->Caption(), QStringLiteral("About"));
        QCOMPARE(dlg.fcLabelSignature->FontSize(), 30);
        QCOMPARE(dlg.fcLabelSignature->font().pixelSize(), 40);
        QVERIFY(dlg.fcLabelSignature->font().bold() && dlg.fcLabelSignature->font().italic());
        QCOMPARE(dlg.fcLabelSignature->ExtrusionDepth(), 3);
        QCOMPARE(dlg.fcLabelSignature->Rotation(), 5);
        QCOMPARE(dlg.fcLabelSignature->ShadowOffset(), QPoint(2, 2));

        QCOMPARE(dlg.TVSysInfo->indentation(), 20);
        QCOMPARE(dlg.TVSysInfo->editTriggers(), QAbstractItemView::NoEditTriggers);
        QStringList items;
        for (const QAction* a : dlg.PopupMnuTreeView->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items,
                 (QStringList{"Expand All", "Collapse All", "-", "Save Info to File", "Print Info (Default Printer)"}));

        QCOMPARE(dlg.AboutSaveDlg->windowTitle(), QStringLiteral("Save Application Info"));
        QCOMPARE(dlg.AboutSaveDlg->nameFilters(), (QStringList{"Text File (*.TXT)", "All Files (*.*)"}));
        QCOMPARE(dlg.AboutSaveDlg->defaultSuffix(), QStringLiteral("TXT"));
        QCOMPARE(dlg.AboutSaveDlg->acceptMode(), QFileDialog::AcceptSave);
        QVERIFY(!dlg.AboutSaveDlg->testOption(QFileDialog::DontConfirmOverwrite));
    }

    void systemSectionsInOrderAllCollapsed()
    {
        TfrmAbout dlg;
        QCOMPARE(
            topLevel(dlg.TVSysInfo),
            (QStringList{"Operating System", "Memory Information", "Display Information", "Processor Information"}));
        QCOMPARE(expandedCount(dlg.TVSysInfo), 0);
        const QStringList os = childLines(dlg.TVSysInfo->topLevelItem(0));
        QCOMPARE(os.size(), 3); // no registry: no owner lines
        QVERIFY(os.at(1).startsWith(QStringLiteral("Computer Name: ")));
        QVERIFY(os.at(2).startsWith(QStringLiteral("User Name: ")));
        QCOMPARE(dlg.TVSysInfo->topLevelItem(1)->childCount(), 11);
        const QStringList display = childLines(dlg.TVSysInfo->topLevelItem(2));
        QCOMPARE(display.at(display.size() - 2), QStringLiteral("--- Color Information ---"));
        QVERIFY(display.last().startsWith(QStringLiteral("Depth: ")));
        QCOMPARE(dlg.TVSysInfo->topLevelItem(3)->childCount(), 5);
    }

    void failingMemoryCollectorLeavesItsSectionOut()
    {
        QTemporaryDir empty; // no /proc/meminfo below this root
        std::optional<TScopedHook> root(Hooks::SystemRoot(empty.path()));
        TfrmAbout dlg;
        root.reset();
        QCOMPARE(topLevel(dlg.TVSysInfo).mid(0, 2), (QStringList{"Operating System", "Display Information"}));
        QCOMPARE(childLines(dlg.TVSysInfo->topLevelItem(0)).at(0).startsWith(QStringLiteral("Linux, Linux ")), true);
    }

    void productInfoAndShorterDialog()
    {
        TfrmAbout dlg;
        dlg.SetProductInfo(QStringLiteral("Dialmira"), QStringLiteral("1.2.3.4 (g++ 12)"), QStringLiteral("Notice"),
                           false);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("About Dialmira"));
        QCOMPARE(dlg.fcLabelSignature->Caption(), QStringLiteral("Dialmira"));
        QCOMPARE(dlg.LabelVersion->text(), QStringLiteral("1.2.3.4 (g++ 12)"));
        QCOMPARE(dlg.LabelCopyright->text(), QStringLiteral("Notice"));
        QCOMPARE(dlg.LabelCopyright->geometry().right() + 1, 333); // grows to the left
        QCOMPARE(dlg.height(), 361 - 75);
        QCOMPARE(dlg.GroupBox1->geometry(), QRect(0, 129, 342, 116));
        QCOMPARE(dlg.TVSysInfo->geometry(), QRect(2, 16, 338, 98));
        dlg.SetProductInfo(QStringLiteral("Dialmira"), QString(), QString(), true);
        QVERIFY(!dlg.PanelLogo->isHidden());
    }

    void scrollSpeedText_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("text");
        QTest::newRow("2000") << 2000 << ".5";
        QTest::newRow("1000") << 1000 << "1";
        QTest::newRow("500") << 500 << "2";
        QTest::newRow("333") << 333 << "3";
        QTest::newRow("250") << 250 << "4";
        QTest::newRow("0 does not scroll") << 0 << "0";
    }
    void scrollSpeedText()
    {
        QFETCH(int, period);
        QFETCH(QString, text);
        QCOMPARE(ScrollSpeedText(period), text);
    }

    void showAboutFromTheMainWindow()
    {
        TfrmMain main;
        main.SetSkinned(false);
        main.ApdComPortMain->SetComNumber(3);
        main.ApdComPortMain->SetBaud(19200);
        main.mnuAutoOpenCOMPort->setChecked(true);
        main.mnuScrollingPS->setChecked(false);
        main.mmLabelRT->SetScrollSpeed(2000);
        showAbout(main, [](TfrmAbout* dlg) {
            QCOMPARE(frmAbout, dlg);
            QCOMPARE(dlg->windowTitle(), QStringLiteral("About Dialmira"));
            QCOMPARE(dlg->height(), 286);
            QCOMPARE(topLevel(dlg->TVSysInfo),
                     (QStringList{"Operating System", "Memory Information", "Display Information",
                                  "Processor Information", "Application Info"}));
            QCOMPARE(expandedCount(dlg->TVSysInfo), 0);
            QCOMPARE(childLines(dlg->TVSysInfo->topLevelItem(4)),
                     (QStringList{"--- Communications Parameters ---", "COM Port: 3", "Baud Rate: 19200",
                                  "Auto-Open COM Port: Yes", "--- General Settings ---", "Text Scroll Speed: .5 cps",
                                  "Scrolling PS:  No", "Skinned: No"}));
            QCOMPARE(dlg->fcLabelSignature->FontSize(), 21);
            QCOMPARE(dlg->fcLabelSignature->font().pixelSize(), 28);
            // Placed below the title while it still read "About", at its reduced size.
            TfcLabel title;
            title.SetCaption(QStringLiteral("About"));
            title.SetFontSize(21);
            QCOMPARE(dlg->LabelCopyright->y(), title.height() + 5);
            QVERIFY(!dlg->LabelCopyright->text().isEmpty());
            const QString version = QStringLiteral("%1.%2.%3.%4 (")
                                        .arg(DIALMIRA_VERSION_MAJOR)
                                        .arg(DIALMIRA_VERSION_MINOR)
                                        .arg(DIALMIRA_VERSION_PATCH)
                                        .arg(DIALMIRA_VERSION_TWEAK);
            QVERIFY2(dlg->LabelVersion->text().startsWith(version), qPrintable(dlg->LabelVersion->text()));
            QVERIFY(dlg->LabelVersion->text().endsWith(u')'));
            // The skin is off: the form's own button face.
            QCOMPARE(dlg->TVSysInfo->palette().color(QPalette::Base), dlg->palette().color(QPalette::Button));
        });
    }

    void showAboutSkinnedAndOtherSettings()
    {
        TfrmMain main;
        main.SkinDataMain->SetActive(true);
        main.mnuScrollingPS->setChecked(true);
        main.mmLabelRT->SetScrollSpeed(333);
        showAbout(main, [&main](TfrmAbout* dlg) {
            const QStringList info = childLines(dlg->TVSysInfo->topLevelItem(dlg->TVSysInfo->topLevelItemCount() - 1));
            QCOMPARE(info.at(5), QStringLiteral("Text Scroll Speed: 3 cps"));
            QCOMPARE(info.at(6), QStringLiteral("Scrolling PS:  Enabled"));
            QCOMPARE(info.at(7), QStringLiteral("Skinned: Yes"));
            QCOMPARE(dlg->TVSysInfo->palette().color(QPalette::Base), main.SkinDataMain->ButtonFaceColor());
            QCOMPARE(dlg->fcLabelSignature->FontColor(), main.SkinDataMain->ButtonFaceColor());
        });
    }

    void modalRunEndsAndClearsTheReference()
    {
        TfrmMain main;
        const auto hook = Hooks::AboutBeforeRun([](TfrmAbout* dlg) {
            QTimer::singleShot(0, dlg, [dlg] { dlg->BtnOK->click(); });
            return true;
        });
        main.ShowAbout();
        QVERIFY(frmAbout == nullptr);
    }

    void expandAndCollapseAll()
    {
        TfrmAbout dlg;
        dlg.AddInfoSection(QStringLiteral("Application Info"), {QStringLiteral("a"), QStringLiteral("b")});
        dlg.puCollapseAllNodes->trigger();
        QCOMPARE(expandedCount(dlg.TVSysInfo), 0);
        dlg.puExpandAllNodes->trigger();
        QCOMPARE(expandedCount(dlg.TVSysInfo), dlg.TVSysInfo->topLevelItemCount());
        QVERIFY(dlg.TVSysInfo->topLevelItem(dlg.TVSysInfo->topLevelItemCount() - 1)->isExpanded());
        dlg.puCollapseAllNodes->trigger();
        QCOMPARE(expandedCount(dlg.TVSysInfo), 0);
    }

    void printCommandDisabledWithoutPrinters()
    {
        // CUPS_SERVER points at a scheduler that does not exist (see main).
        TfrmAbout dlg;
        dlg.puMnuPrintInfo->setEnabled(true);
        dlg.PopupMnuTreeView->popup(QPoint(10, 10));
        QVERIFY(!dlg.puMnuPrintInfo->isEnabled());
        QVERIFY(dlg.puSaveInfotoFile->isEnabled());
        dlg.PopupMnuTreeView->hide();
    }
};

int main(int argc, char** argv)
{
    // No printer for this test set: a scheduler socket that nothing serves.
    qputenv("CUPS_SERVER", "/nonexistent/dialmira-test/cups.sock");
    QApplication app(argc, argv);
    TestAbout test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_about.moc"
