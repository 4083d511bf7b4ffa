// Printing through a real CUPS scheduler onto a CUPS-PDF queue, then
// reading back what came out.
#include "CupsScheduler.h"
#include "about/AboutFrm.h"
#include "about/InfoReport.h"
#include "common/tbPrintStringsUnit01.h"
#include "platform/base/Errors.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

namespace {
// Runs printing against a private CUPS scheduler with a PDF queue, then reads the result with
// pdfinfo and pdftotext. main creates the scheduler before QApplication and stores it in this
// pointer, which every slot uses. initTestCase skips the whole suite when the scheduler cannot
// start. init snapshots the existing PDF files with their modification times, and newFiles diffs
// against that snapshot. newPdf waits for the queue to drain and returns the single new file, and
// cleanup deletes this test's files.
TCupsScheduler* scheduler = nullptr;

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits up to 30 seconds and returns whatever reached stdout, so a missing or hung tool gives
    // empty or partial text.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& file)
{
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    // Reads pdfinfo's "Pages:" line. With no match the capture is empty and toInt gives 0, which
    // fails the page-count compares.
    return pages.match(run(QStringLiteral("pdfinfo"), {file})).captured(1).toInt();
}

QString pdfText(const QString& file)
{
    // -layout keeps the page's columns, and "-" sends the text to stdout for run to collect.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// 150 lines are enough to fill several pages at the fonts used here.
QStringList numbered(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("Report line %1").arg(i);
    return lines;
}
} // namespace

class TestPrintCups : public QObject {
    Q_OBJECT
    QHash<QString, QDateTime> before; // CUPS-PDF's files before a test, with their times

    // Waits for the spooler to finish and returns the one new PDF (empty
    // when there is none, or more than one).
    QString newPdf() const
    {
        // Jobs must finish first; CUPS-PDF may write the file a little later, which the next wait
        // covers.
        if (!QTest::qWaitFor([] { return scheduler->ActiveJobs() == 0; }, 60000))
            return {};
        QStringList added;
        (void)QTest::qWaitFor([&] { return !(added = newFiles()).isEmpty(); }, 10000);
        return added.size() == 1 ? added.first() : QString();
    }
    // Files written since the test began (the queue's job numbers start
    // again with every scheduler, so a name may be reused).
    QStringList newFiles() const
    {
        QStringList added;
        // A file counts as new when its name is unseen or its time changed, because reused job
        // numbers can bring back an old name.
        for (const QString& f : TCupsScheduler::PdfFiles())
            if (!before.contains(f) || QFileInfo(f).lastModified() != before.value(f))
                added << f;
        return added;
    }

private slots:
    void initTestCase()
    {
        if (!scheduler->Start())
            QSKIP(qPrintable(QStringLiteral("no private CUPS scheduler: ") + scheduler->Error()));
    }
    void init()
    {
        before.clear();
        for (const QString& f : TCupsScheduler::PdfFiles())
            before.insert(f, QFileInfo(f).lastModified());
    }
    void cleanup()
    {
        // Removing this test's PDFs keeps the next test's snapshot free of them.
        for (const QString& f : newFiles())
            QFile::remove(f);
    }

    void printCommandFollowsTheInstalledPrinters()
    {
        TfrmAbout dlg;
        // No printer yet, so opening the menu must leave the print command disabled. Each
        // aboutToShow checks again.
        QVERIFY(!IsPrinterInstalled());
        emit dlg.PopupMnuTreeView->aboutToShow();
        QVERIFY(!dlg.puMnuPrintInfo->isEnabled());
        QVERIFY2(scheduler->AddPdfPrinter(), qPrintable(scheduler->Error()));
        emit dlg.PopupMnuTreeView->aboutToShow(); // same dialog, next opening
        QVERIFY(dlg.puMnuPrintInfo->isEnabled());
        QVERIFY(IsPrinterInstalled());
    }

    void severalPagesWithHeaderAndFooter()
    {
        QVERIFY2(scheduler->AddPdfPrinter(), qPrintable(scheduler->Error()));
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        // With the count-only flag false the job really goes to the queue. The returned page count
        // is later checked against the PDF.
        const int pages = tbPrintStrings(numbered(150), &font, false, 0.75f, 0.5f, 0.75f, 0.5f, 6, DefaultPrintHeader,
                                         DefaultPrintFooter, QStringLiteral("About Dialmira"));
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        const QString pdf = newPdf();
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(pdfPages(pdf), pages);
        const QString text = pdfText(pdf);
        // The title is printed once on each page, so its count equals the page count.
        QCOMPARE(text.count(QStringLiteral("About Dialmira")), pages);
        QVERIFY(text.contains(QStringLiteral("Page 1")));
        QVERIFY(text.contains(QStringLiteral("Page %1").arg(pages)));
        QVERIFY(text.contains(QStringLiteral("Report line 0")));
        QVERIFY(text.contains(QStringLiteral("Report line 149")));
    }

    void countOnlySendsNothing()
    {
        QVERIFY2(scheduler->AddPdfPrinter(), qPrintable(scheduler->Error()));
        // The scheduler's job total is taken before the run, to show that a count-only run adds no
        // job.
        const int jobs = scheduler->AllJobs();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(8);
        QVERIFY(tbPrintStrings(numbered(150), &font, true, 0.75f, 0.5f, 0.75f, 0.5f, 6, DefaultPrintHeader,
                               DefaultPrintFooter, QString()) >= 3);
        QCOMPARE(scheduler->AllJobs(), jobs);
    }

    void printInfoReportsOnePage()
    {
        QVERIFY2(scheduler->AddPdfPrinter(), qPrintable(scheduler->Error()));
        QString message;
        QStringList errors;
        {
            const auto messages =
                Hooks::AboutMessageSink([&](QMessageBox::Icon icon, const QString&, const QString& text) {
                    QCOMPARE(icon, QMessageBox::NoIcon);
                    message = text;
                });
            const auto sink = Hooks::ErrorSink([&](const QString& m) { errors << m; });
            TfrmAbout dlg;
            dlg.SetProductInfo(QStringLiteral("Dialmira"), QStringLiteral("1.0.0.1 (g++ 12)"), QString(), false);
            dlg.puMnuPrintInfo->trigger();
        }
        QCOMPARE(errors, QStringList());
        QCOMPARE(message, QStringLiteral("1 pages printed"));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        const QString pdf = newPdf();
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(pdfPages(pdf), 1);
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("About Dialmira")));
        QVERIFY(text.contains(QStringLiteral("Product: Dialmira")));
        QVERIFY(text.contains(QStringLiteral("Memory Information")));
        QVERIFY(text.contains(QStringLiteral("Page 1")));
    }
};

int main(int argc, char** argv)
{
    // The pointer is set before qExec, because initTestCase and the tests dereference it.
    TCupsScheduler cups; // before any CUPS client in this process
    scheduler = &cups;
    QApplication app(argc, argv);
    TestPrintCups test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_print_cups.moc"
