// Help: the sitemap parser, reading the compiled user guide with chmlib, the
// viewer window and the router's errors.
#include "app/rdsMain.h"
#include "platform/base/Errors.h"
#include "platform/help/ChmFile.h"
#include "platform/help/ChmViewer.h"
#include "platform/help/HelpRouter.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

namespace {
// The built user guide, copied into dir; empty when the copy failed.
QString copyOfTheGuide(const QTemporaryDir& dir)
{
    // The copy is always named Sonavix.chm, whatever the built file is called. An empty result
    // makes each caller's QVERIFY(!path.isEmpty()) stop the test before the router is given a bad
    // path.
    const QString path = dir.filePath(QStringLiteral("Sonavix.chm"));
    return QFile::copy(QStringLiteral(DIALMIRA_HELP_FILE), path) ? path : QString();
}
} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    void sitemapKeepsNestingAndOrder()
    {
        // The site-properties OBJECT comes before any list and yields no entry. Tags and attribute
        // names mix cases, quoting varies, the Name/Local order is swapped, and the last UL is
        // never closed.
        const QString hhc = QStringLiteral(R"(
<HTML><BODY><OBJECT type="text/site properties"><param name="ImageType" value="Folder"></OBJECT>
<UL>
  <LI> <OBJECT type="text/sitemap"><param name="Name" value="Intro"><param name="Local" value="index.html"></OBJECT>
  <li><object TYPE='text/sitemap'><PARAM VALUE='ports.html' NAME='Local'><param name=Name value=Ports></object>
  <UL>
    <LI><OBJECT type="text/sitemap"><param name="Name" value="Virtual"><param name="Local" value="ports.html#virtual"></OBJECT>
  </UL>
  <LI><OBJECT type="text/sitemap"><param name="Name" value="Heading only"></OBJECT>
  <UL><LI><OBJECT type="text/sitemap"><param name="Name" value="Deep"><param name="Local" value="deep.html"></OBJECT>
)");
        const QList<TSitemapEntry> toc = ParseSitemap(hhc);
        // Only Intro, Ports and Heading only are top level; Virtual and Deep sit in nested lists,
        // so they are children.
        QCOMPARE(toc.size(), 3);
        QCOMPARE(toc[0].name, QStringLiteral("Intro"));
        QCOMPARE(toc[0].local, QStringLiteral("index.html"));
        QCOMPARE(toc[1].name, QStringLiteral("Ports")); // unquoted, reversed and single-quoted attributes
        QCOMPARE(toc[1].local, QStringLiteral("ports.html"));
        QCOMPARE(toc[1].children.size(), 1);
        QCOMPARE(toc[1].children[0].local, QStringLiteral("ports.html#virtual"));
        // An entry with a Name but no Local still appears, with an empty local.
        QCOMPARE(toc[2].local, QString());
        QCOMPARE(toc[2].children.size(), 1); // an unclosed list still hangs under its entry
        QCOMPARE(toc[2].children[0].name, QStringLiteral("Deep"));
        // Text with no UL yields no entries at all.
        QVERIFY(ParseSitemap(QStringLiteral("<html>no list here</html>")).isEmpty());
    }

    // An existing .chm extension is kept in any case. Another extension is replaced and a missing
    // one is added. A dot in a folder name, as in /opt/d.1/, is not taken for an extension.
    void chmPathForcesTheExtension_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("already .chm") << "/opt/d/Sonavix.chm"
                                      << "/opt/d/Sonavix.chm";
        QTest::newRow("capitals kept") << "/opt/d/Sonavix.CHM"
                                       << "/opt/d/Sonavix.CHM";
        QTest::newRow("other extension") << "/opt/d/Sonavix.hlp"
                                         << "/opt/d/Sonavix.chm";
        QTest::newRow("none") << "/opt/d/Sonavix"
                              << "/opt/d/Sonavix.chm";
        QTest::newRow("dot in the folder only") << "/opt/d.1/Sonavix"
                                                << "/opt/d.1/Sonavix.chm";
    }
    void chmPathForcesTheExtension()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(THelpRouter::ChmPath(in), out);
    }

    void theBuiltUserGuideReads()
    {
        // The guide is read in place from the build, not copied. The names from its metadata start
        // with '/', while Read accepts "index.html" without one.
        TChmFile chm(QStringLiteral(DIALMIRA_HELP_FILE));
        QCOMPARE(chm.Title(), QStringLiteral("Dialmira Help"));
        QCOMPARE(chm.ContentsFile(), QStringLiteral("/Sonavix.hhc"));
        QCOMPARE(chm.DefaultTopic(), QStringLiteral("/index.html"));
        QVERIFY(chm.Read(QStringLiteral("index.html")).contains("stands in for an RDS car radio"));
        QVERIFY(chm.Contains(QStringLiteral("/help.css")));
        QVERIFY(!chm.Contains(QStringLiteral("/missing.html")));
        // A name that is not in the file reads as empty bytes rather than failing.
        QVERIFY(chm.Read(QStringLiteral("/missing.html")).isEmpty());

        // Every topic the contents name is in the file.
        const QList<TSitemapEntry> toc = ParseSitemap(QString::fromUtf8(chm.Read(chm.ContentsFile())));
        QVERIFY(toc.size() >= 8);
        // std::function lets the lambda call itself, so every nesting level is walked.
        std::function<void(const QList<TSitemapEntry>&)> check = [&](const QList<TSitemapEntry>& entries) {
            for (const TSitemapEntry& e : entries) {
                // The anchor is cut off first: "ports.html#virtual" is looked up as "ports.html".
                QVERIFY2(chm.Contains(e.local.section(u'#', 0, 0)), qPrintable(e.local));
                check(e.children);
            }
        };
        check(toc);
        // The guide covers what the user needs: the devices and every menu command.
        const QByteArray devices = chm.Read(QStringLiteral("devices.html"));
        QVERIFY(devices.contains("[Devices]") && devices.contains("virtual:"));
        QByteArray menus;
        // The four menu pages are joined, so each command only has to appear on one of them.
        for (const char* page : {"menu-file.html", "menu-edit.html", "menu-view.html", "menu-help.html"})
            menus += chm.Read(QString::fromLatin1(page));
        for (const char* command : {"Open COM Port", "Close COM Port", "Exit", "Auto-Open COM Port", "Scrolling PS",
                                    "COM Port Settings", "Change Frequency Setting", "Radio Text Scroll Speed",
                                    "Show Radio Text", "Show Terminal", "Skinned Appearance", "Contents", "About"})
            QVERIFY2(menus.contains(command), command);
        // ... the command line, capture and replay, and how Dialmira ends.
        const QByteArray commandLine =
            chm.Read(QStringLiteral("commandline.html")) + chm.Read(QStringLiteral("capture.html"));
        for (const char* what : {"--help", "--version", "--capture", "--replay", "--speed", "-style", "Exit status",
                                 "SIGTERM", "replay finished", "byte-order mark", "COM45 \"PS=RADIO 7\""})
            QVERIFY2(commandLine.contains(what), what);
    }

    void contentsOpensTheViewer()
    {
        QTemporaryDir dir;
        const QString path = copyOfTheGuide(dir);
        QVERIFY(!path.isEmpty());
        THelpRouter router;
        router.SetHelpFile(path);
        // HELP_CONTENTS creates and shows the viewer. The first tree item becomes current and its
        // page, the guide's index, fills the browser.
        router.HelpCommand(HELP_CONTENTS, 0);
        TChmViewer* viewer = router.Viewer();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QCOMPARE(viewer->windowTitle(), QStringLiteral("Dialmira Help"));
        QCOMPARE(viewer->Contents()->topLevelItem(0)->text(0), QStringLiteral("Dialmira"));
        QCOMPARE(viewer->Contents()->currentItem(), viewer->Contents()->topLevelItem(0));
        QVERIFY(viewer->Browser()->toPlainText().contains(QStringLiteral("stands in for an RDS car radio")));

        // A link followed from the keyboard opens its page inside the file.
        viewer->Browser()->setFocus();
        // Tab moves focus to the page's first link and Return follows it. That link has to lead to
        // devices.html, shown under the TopicUrl form of its name.
        QTest::keyClick(viewer->Browser(), Qt::Key_Tab);
        QTest::keyClick(viewer->Browser(), Qt::Key_Return);
        QVERIFY(viewer->Browser()->toPlainText().contains(QStringLiteral("udp:127.0.0.1:4002")));
        QCOMPARE(viewer->Browser()->source(), TChmViewer::TopicUrl(QStringLiteral("devices.html")));
        viewer->Browser()->backward();

        // A click in the tree opens its page; a relative link resolves inside the file.
        QTreeWidgetItem* wiring =
            viewer->Contents()->findItems(QStringLiteral("Wiring an encoder"), Qt::MatchExactly).value(0);
        QVERIFY(wiring);
        // Emitting itemClicked directly stands for a mouse click without needing the item's
        // position on screen.
        emit viewer->Contents()->itemClicked(wiring, 0);
        QVERIFY(viewer->Browser()->toPlainText().contains(QStringLiteral("null-modem")));
        // The relative link is resolved against the current topic URL, so devices.html is found
        // inside the same file. The tree selection then follows the page shown.
        viewer->Browser()->setSource(
            viewer->Browser()->source().resolved(QUrl(QStringLiteral("devices.html#virtual"))));
        QVERIFY(viewer->Browser()->toPlainText().contains(QStringLiteral("virtual null-modem port")));
        QCOMPARE(viewer->Contents()->currentItem()->text(0), QStringLiteral("Serial ports and device names"));
        QVERIFY(viewer->Browser()->isBackwardAvailable());

        // Asking again reuses the window, back at the contents.
        router.HelpCommand(HELP_CONTENTS, 0);
        QCOMPARE(router.Viewer(), viewer);
        QVERIFY(viewer->Browser()->toPlainText().contains(QStringLiteral("stands in for an RDS car radio")));
        router.HelpCommand(HELP_QUIT, 0);
        QVERIFY(!viewer->isVisible());
    }

    // Beside means an 8-pixel gap: an owner ending at 710 puts the viewer at 718, and one starting
    // at 1200 puts it at 1200-8-880=312. With no room on either side, 164 is the owner's QRect
    // centre 604 minus half of 880. A viewer reaching past the bottom is raised, 1080-600=480.
    // Past an edge it is pushed back inside: 1814 becomes 1920 on the second monitor. When the
    // viewer is larger than the screen, its top-left corner wins at 0,0.
    void viewerPlacement_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("owner"); // the main window's frame
        QTest::addColumn<QSize>("viewer");
        QTest::addColumn<QPoint>("at");
        const QRect hd(0, 0, 1920, 1080);
        const QSize viewer(880, 600);
        QTest::newRow("room on the right") << hd << QRect(100, 100, 610, 480) << viewer << QPoint(718, 100);
        QTest::newRow("room on the left only") << hd << QRect(1200, 100, 610, 480) << viewer << QPoint(312, 100);
        QTest::newRow("no room beside: over it")
            << QRect(0, 0, 1280, 1024) << QRect(300, 200, 610, 480) << viewer << QPoint(164, 200);
        QTest::newRow("low window: kept above the bottom")
            << hd << QRect(100, 700, 610, 480) << viewer << QPoint(718, 480);
        QTest::newRow("second monitor, over it and inside")
            << QRect(1920, 0, 1280, 1024) << QRect(1950, 50, 610, 480) << viewer << QPoint(1920, 50);
        QTest::newRow("window partly off the left edge")
            << hd << QRect(-400, 100, 610, 480) << viewer << QPoint(218, 100);
        QTest::newRow("screen smaller than the viewer: top left corner on it")
            << QRect(0, 0, 800, 480) << QRect(50, 50, 610, 240) << viewer << QPoint(0, 0);
    }
    void viewerPlacement()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, owner);
        QFETCH(QSize, viewer);
        QFETCH(QPoint, at);
        QCOMPARE(TChmViewer::PlaceBeside(owner, viewer, screen), at);
    }

    // The expected position is PlaceBeside fed with the real frame geometries, so it holds
    // whatever the window decorations measure.
    void viewerOpensNextToTheMainWindow()
    {
        QTemporaryDir dir;
        const QString path = copyOfTheGuide(dir);
        QVERIFY(!path.isEmpty());
        TfrmMain w;
        w.HelpRouterMain->SetHelpFile(path);
        w.move(40, 30);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.mnuHelpContents->trigger();
        TChmViewer* viewer = w.HelpRouterMain->Viewer();
        QVERIFY(viewer && viewer->isVisible());
        const QRect screen = w.screen()->availableGeometry();
        QCOMPARE(viewer->pos(), TChmViewer::PlaceBeside(w.frameGeometry(), viewer->frameGeometry().size(), screen));
        QCOMPARE(viewer->y(), w.frameGeometry().top()); // beside it or over it, level with it

        // Opened again after the main window moved: beside it again. A
        // viewer small enough to lie over the window here shows that it is
        // not simply left in the screen's corner.
        viewer->close();
        // The viewer is closed before the resize and the move, so the second trigger has to place
        // it afresh from the window's new frame.
        viewer->resize(300, 200);
        w.move(60, 50);
        w.mnuHelpContents->trigger();
        QCOMPARE(viewer->pos(), TChmViewer::PlaceBeside(w.frameGeometry(), viewer->frameGeometry().size(), screen));
        QCOMPARE(viewer->y(), 50);
        QVERIFY(viewer->x() > 100 && w.frameGeometry().contains(viewer->frameGeometry().center()));
    }

    void viewerClosesFromTheKeyboard_data()
    {
        // Key and modifiers are stored as int and cast back when used.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("inTree"); // else in the page
        QTest::newRow("Escape in the contents") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true;
        QTest::newRow("Escape in the page") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+W in the contents") << int(Qt::Key_W) << int(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+W in the page") << int(Qt::Key_W) << int(Qt::ControlModifier) << false;
    }
    void viewerClosesFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, inTree);
        QTemporaryDir dir;
        const QString path = copyOfTheGuide(dir);
        QVERIFY(!path.isEmpty());
        THelpRouter router;
        router.SetHelpFile(path);
        router.HelpCommand(HELP_CONTENTS, 0);
        TChmViewer* viewer = router.Viewer();
        // The keys are only sent once the viewer is the active window; otherwise the key events
        // could miss the focused widget.
        QVERIFY(QTest::qWaitForWindowActive(viewer));
        // The cast gives both branches of the ternary one pointer type.
        QWidget* target = inTree ? static_cast<QWidget*>(viewer->Contents()) : viewer->Browser();
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!viewer->isVisible());
    }

    void unusableHelpFilesNameThePath_data()
    {
        // "/" is a marker, not file content: a folder is made where the file would be.
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("says");
        QTest::newRow("missing") << QByteArray() << "was not found";
        QTest::newRow("not a help file") << QByteArray("plain text, not ITSF") << "cannot be read";
        QTest::newRow("a folder in its place") << QByteArray("/") << "cannot be read";
    }
    void unusableHelpFilesNameThePath()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Sonavix.chm"));
        if (content == "/") {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Sonavix.chm")));
        } else if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QStringList shown;
        // The sink gathers every error message shown while it is in scope. The menu command must
        // show exactly one, naming both the path and the reason, and must not create a viewer.
        const auto sink = Hooks::ErrorSink([&](const QString& m) { shown << m; });
        TfrmMain w;
        w.HelpRouterMain->SetHelpFile(path);
        w.mnuHelpContents->trigger();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(path) && shown[0].contains(says), qPrintable(shown[0]));
        QVERIFY(!w.HelpRouterMain->Viewer());
    }
};

QTEST_MAIN(TestHelp)
#include "test_help.moc"
