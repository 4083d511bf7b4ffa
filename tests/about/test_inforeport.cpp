// The information report: tree rendering, the saved file, the save and
// print flows' messages and the hourglass.
#include "about/AboutFrm.h"
#include "about/InfoReport.h"
#include "common/tbFormat.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Errors.h"
#include "platform/widgets/fcLabel.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Tests the information report: RenderTree turns level-tagged nodes into indented lines,
// ReportFileLines and PrintLines wrap those lines with product, version and a time stamp, and
// TreeNodes flattens a QTreeWidget into such nodes. TfrmAbout's save and print commands are also
// driven through the test hooks. Before each test, init installs hooks that catch message boxes
// and reported errors in the fixture's lists. cleanup removes the hooks and checks that no
// override cursor is left behind. kRule is the 70-asterisk line that frames the saved file.
const QString kRule(70, u'*');

// One caught message box, holding the icon, caption and text given to the about-message hook.
struct Message {
    QMessageBox::Icon icon;
    QString caption, text;
};

// A level-0 "Operating System" section with five level-1 children, reused as input by several
// tests.
QList<TReportNode> osNode()
{
    QList<TReportNode> nodes{{0, QStringLiteral("Operating System")}};
    for (int i = 1; i <= 5; ++i)
        nodes.append({1, QStringLiteral("line %1").arg(i)});
    return nodes;
}

// Gives an empty array when the file cannot be opened, so a missing file fails the content checks.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestInfoReport : public QObject {
    Q_OBJECT
    QList<Message> messages;
    QStringList errors;
    // Kept in an optional so init can build a fresh hook for every test and cleanup can destroy it
    // with reset.
    std::optional<TScopedHook> messageSink_;
    std::optional<TScopedHook> errorSink_;

private slots:
    void init()
    {
        messages.clear();
        errors.clear();
        messageSink_.emplace(
            Hooks::AboutMessageSink([this](QMessageBox::Icon icon, const QString& caption, const QString& text) {
                messages.append({icon, caption, text});
            }));
        errorSink_.emplace(Hooks::ErrorSink([this](const QString& m) { errors << m; }));
    }
    void cleanup()
    {
        messageSink_.reset();
        errorSink_.reset();
        QVERIFY(QApplication::overrideCursor() == nullptr); // the hourglass is always taken back
    }

    // Every level-0 node gets a blank line before it, and each level indents five more spaces, so
    // level 2 gets ten. An empty list renders to no lines, not even a blank one.
    void renderTree_data()
    {
        QTest::addColumn<QList<TReportNode>>("nodes");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("one section")
            << osNode()
            << QStringList{"",           "Operating System", "     line 1", "     line 2", "     line 3", "     line 4",
                           "     line 5"};
        QTest::newRow("deeper level and two sections") << QList<TReportNode>{{0, "A"}, {1, "a1"}, {2, "deep"}, {0, "B"}}
                                                       << QStringList{"", "A", "     a1", "          deep", "", "B"};
        QTest::newRow("no nodes") << QList<TReportNode>{} << QStringList{};
    }
    void renderTree()
    {
        QFETCH(QList<TReportNode>, nodes);
        QFETCH(QStringList, lines);
        QCOMPARE(RenderTree(nodes), lines);
    }

    void reportFileLines()
    {
        // A fixed time keeps the stamp line the same from run to run.
        const QDateTime at(QDate(2024, 5, 17), QTime(14, 30, 5));
        const QString stamp = QStringLiteral("Time Stamp: ") + DateTimeToStr(at);
        const QStringList head{kRule, "", "Product: Dialmira", "Version: 1.0.0.1 (g++ 12)", "", kRule};
        const QStringList tail{"", stamp, "", kRule};
        const TReportFile one = ReportFileLines("Dialmira", "1.0.0.1 (g++ 12)", osNode(), at);
        // With nodes, the body is the rendered tree followed by a blank line and a rule. It sits
        // between the six head lines and the four tail lines.
        const QStringList oneExpected = head + RenderTree(osNode()) + QStringList{"", kRule} + tail;
        QCOMPARE(one.All(), oneExpected);
        // With no nodes the body is absent altogether, so head plus tail gives ten lines.
        const TReportFile none = ReportFileLines("Dialmira", "1.0.0.1 (g++ 12)", {}, at);
        QCOMPARE(none.All(), (head + tail)); // exactly ten lines
        QCOMPARE(none.All().size(), 10);
        // The printed form has no rules: a blank line, product, version, the tree, a blank line,
        // then the stamp.
        const QStringList printExpected = QStringList{"", "Product: Dialmira", "Version: 1.0.0.1 (g++ 12)"} +
            RenderTree(osNode()) + QStringList{"", stamp};
        QCOMPARE(PrintLines("Dialmira", "1.0.0.1 (g++ 12)", osNode(), at), printExpected);
        // At exactly midnight the stamp holds only the system short date, with no time part;
        // Tail.at(1) is the stamp line.
        const QDateTime midnight(QDate(2024, 5, 17), QTime(0, 0));
        QCOMPARE(ReportFileLines("P", "V", {}, midnight).Tail.at(1),
                 QStringLiteral("Time Stamp: ") + QLocale::system().toString(midnight.date(), QLocale::ShortFormat));
    }

    void upperCasesOnlyAToZ()
    {
        // Only A to Z are raised, so each é stays lower case.
        QCOMPARE(UpperCaseAsciiLetters(QStringLiteral("/tmp/Résumé/info.txt")), QStringLiteral("/TMP/RéSUMé/INFO.TXT"));
    }

    void treeNodesDepthFirst()
    {
        QTreeWidget tree;
        auto* a = new QTreeWidgetItem(&tree, {"A"});
        auto* a1 = new QTreeWidgetItem(a, {"a1"});
        new QTreeWidgetItem(a1, {"deep"});
        new QTreeWidgetItem(a, {"a2"});
        new QTreeWidgetItem(&tree, {"B"});
        // Pre-order: a node's children come before its next sibling, and the level is the item's
        // depth.
        QCOMPARE(TreeNodes(&tree), (QList<TReportNode>{{0, "A"}, {1, "a1"}, {2, "deep"}, {1, "a2"}, {0, "B"}}));
    }

    void savesTheReportReplacingAnOldFile()
    {
        TfrmAbout dlg;
        dlg.SetProductInfo(QStringLiteral("Dialmira"), QStringLiteral("1.0.0.1 (g++ 12)"), QString(), false);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Dialmira_Info.txt"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // 100000 'x' bytes is longer than the report, so a save that did not truncate would
            // leave a run of x's that the check below catches.
            old.write(QByteArray(100000, 'x'));
        }
        dlg.SaveInfoToFile(path);
        QVERIFY(messages.isEmpty());
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.endsWith(kRule.toLatin1() + "\r\n"));
        QVERIFY(!bytes.contains('x' + QByteArray(10, 'x')));
        QCOMPARE(bytes.count("\n"), bytes.count("\r\n")); // every line ends in CR LF
        QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
        // The final CR LF leaves an empty last element after the split.
        QCOMPARE(lines.takeLast(), QString());
        const TReportFile expected = ReportFileLines(QStringLiteral("Dialmira"), QStringLiteral("1.0.0.1 (g++ 12)"),
                                                     TreeNodes(dlg.TVSysInfo), QDateTime::currentDateTime());
        QCOMPARE(lines.size(), expected.All().size());
        // The stamp is third from last (stamp, blank, rule). It is swapped for the expected line
        // so the clock difference does not fail the compare.
        const int stampAt = int(lines.size()) - 3;
        QVERIFY(lines.at(stampAt).startsWith(QStringLiteral("Time Stamp: ")));
        lines[stampAt] = expected.All().at(stampAt);
        QCOMPARE(lines, expected.All());
        // Index 7 follows six head lines and the blank that RenderTree puts before the first
        // section.
        QCOMPARE(lines.at(7), QStringLiteral("Operating System"));
    }

    void failedSaveWarnsWithTheUpperCasedPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("folder missing") << QStringLiteral("/nonexistent/Dialmira/Rapport_é.txt");
        // Opening /dev/full succeeds and writing fails, so this row covers a write error rather
        // than an open error.
        QTest::newRow("device full") << QStringLiteral("/dev/full");
    }
    void failedSaveWarnsWithTheUpperCasedPath()
    {
        QFETCH(QString, path);
        TfrmAbout dlg;
        dlg.SaveInfoToFile(path);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].icon, QMessageBox::Warning);
        QCOMPARE(messages[0].text,
                 QStringLiteral("Unable to save the file.\n\rFilename: ") + UpperCaseAsciiLetters(path));
        // A failed save shows only the warning box and reports nothing to the error sink.
        QVERIFY(errors.isEmpty());
    }

    void saveCommandProposesTheNameInTheExeFolder()
    {
        TfrmAbout dlg;
        dlg.SetProductInfo(QStringLiteral("Dialmira"), QStringLiteral("v"), QString(), false);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("chosen.TXT"));
        QString proposedDir, proposedName;
        {
            // Stands in for running the file dialog: it records the proposed folder and name, then
            // accepts with the target chosen.
            const auto runner = Hooks::SaveDialogRunner([&](QFileDialog* fd) {
                proposedDir = fd->directory().absolutePath() + u'/';
                proposedName = fd->selectedFiles().value(0);
                fd->selectFile(target);
                return int(QDialog::Accepted);
            });
            dlg.puSaveInfotoFile->trigger();
        }
        // absolutePath has no trailing slash, so one is added before comparing with ExeFolder.
        QCOMPARE(proposedDir, ExeFolder());
        QCOMPARE(QFileInfo(proposedName).fileName(), QStringLiteral("Dialmira_Info.txt"));
        QVERIFY(readAll(target).startsWith(kRule.toLatin1() + "\r\n\r\nProduct: Dialmira\r\n"));

        // Cancelling writes nothing.
        const QString other = dir.filePath(QStringLiteral("other.TXT"));
        {
            const auto runner = Hooks::SaveDialogRunner([&](QFileDialog* fd) {
                fd->selectFile(other);
                return int(QDialog::Rejected);
            });
            dlg.puSaveInfotoFile->trigger();
        }
        QVERIFY(!QFile::exists(other));
        QVERIFY(messages.isEmpty());
    }

    void printWithoutAPrinterReportsTheErrorOnly()
    {
        TfrmAbout dlg;
        dlg.puMnuPrintInfo->trigger();
        // Exactly one error; the page-count message must not follow it.
        QCOMPARE(errors, QStringList{QStringLiteral("There is no default printer currently selected")});
        QVERIFY(messages.isEmpty()); // no page count after an error
    }
};

int main(int argc, char** argv)
{
    // The CUPS client is pointed at a missing socket before QApplication exists, so no default
    // printer is found and the print test gets its error.
    qputenv("CUPS_SERVER", "/nonexistent/dialmira-test/cups.sock");
    QApplication app(argc, argv);
    TestInfoReport test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_inforeport.moc"
