// Printing through a real CUPS scheduler onto a CUPS-PDF queue, then
// reading back what came out: the print target itself, and the printing
// commands built on it.
#include "CupsScheduler.h"
#include "about/AboutFrm.h"
#include "about/InfoReport.h"
#include "common/tbPrintStringsUnit01.h"
#include "platform/base/Errors.h"
#include "platform/print/PrintTarget.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

namespace {
TCupsScheduler* scheduler = nullptr;

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& file)
{
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    return pages.match(run(QStringLiteral("pdfinfo"), {file})).captured(1).toInt();
}

QString pdfText(const QString& file)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// The words of a PDF's first page with their boxes, and the page's size,
// in points from the top-left corner.
struct TPdfWords {
    QSizeF page;
    QList<QPair<QString, QRectF>> words;
};

TPdfWords pdfWords(const QString& file)
{
    const QString xhtml =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-l"), QStringLiteral("1"), file, QStringLiteral("-")});
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
    static const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                                        "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    TPdfWords result;
    const QRegularExpressionMatch p = page.match(xhtml);
    result.page = QSizeF(p.captured(1).toDouble(), p.captured(2).toDouble());
    for (const QRegularExpressionMatch& w : word.globalMatch(xhtml)) {
        const QPointF from(w.captured(1).toDouble(), w.captured(2).toDouble());
        const QPointF to(w.captured(3).toDouble(), w.captured(4).toDouble());
        result.words.append({w.captured(5), QRectF(from, to)});
    }
    return result;
}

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
        for (const QString& f : newFiles())
            QFile::remove(f);
    }

    void printCommandFollowsTheInstalledPrinters()
    {
        TfrmAbout dlg;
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
        const int pages = tbPrintStrings(numbered(150), &font, false, 0.75f, 0.5f, 0.75f, 0.5f, 6, DefaultPrintHeader,
                                         DefaultPrintFooter, QStringLiteral("About Dialmira"));
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        const QString pdf = newPdf();
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(pdfPages(pdf), pages);
        const QString text = pdfText(pdf);
        QCOMPARE(text.count(QStringLiteral("About Dialmira")), pages);
        QVERIFY(text.contains(QStringLiteral("Page 1")));
        QVERIFY(text.contains(QStringLiteral("Page %1").arg(pages)));
        QVERIFY(text.contains(QStringLiteral("Report line 0")));
        QVERIFY(text.contains(QStringLiteral("Report line 149")));
    }

    void countOnlySendsNothing()
    {
        QVERIFY2(scheduler->AddPdfPrinter(), qPrintable(scheduler->Error()));
        const int jobs = scheduler->AllJobs();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(8);
        QVERIFY(tbPrintStrings(numbered(150), &font, true, 0.75f, 0.5f, 0.75f, 0.5f, 6, DefaultPrintHeader,
                               DefaultPrintFooter, QString()) >= 3);
        QCOMPARE(scheduler->AllJobs(), jobs);
    }

    // The page is laid out on the default printer's own paper and printable
    // area (on the PDF queue that is the whole sheet): margins and line pitch
    // come out as asked, whatever the paper.
    void pageFollowsTheDefaultPrintersPaper_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QSizeF>("sheet"); // points
        QTest::addColumn<float>("leftMargin");
        QTest::addColumn<double>("left"); // points
        QTest::newRow("Letter") << "Letter" << QSizeF(612, 792) << 0.75f << 54.0;
        QTest::newRow("A5") << "A5" << QSizeF(421, 595) << 0.75f << 54.0;
        QTest::newRow("A4, from the sheet's edge") << "A4" << QSizeF(595, 842) << 0.0f << 0.0;
        QTest::newRow("Letter, from the sheet's edge") << "Letter" << QSizeF(612, 792) << 0.0f << 0.0;
    }
    void pageFollowsTheDefaultPrintersPaper()
    {
        QFETCH(QString, paper);
        QFETCH(QSizeF, sheet);
        QFETCH(float, leftMargin);
        QFETCH(double, left);
        QVERIFY2(scheduler->AddPdfPrinter() && scheduler->SetDefaultPaper(paper), qPrintable(scheduler->Error()));
        const auto restore = qScopeGuard([] { scheduler->SetDefaultPaper(QStringLiteral("A4")); });
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSize(8);
        QCOMPARE(tbPrintStrings(numbered(20), &font, false, leftMargin, 0.5f, 0.75f, 0.5f, 6, {}, {}, QString()), 1);
        const QString pdf = newPdf();
        QVERIFY(!pdf.isEmpty());

        const TPdfWords words = pdfWords(pdf);
        QVERIFY2(qAbs(words.page.width() - sheet.width()) < 1 && qAbs(words.page.height() - sheet.height()) < 1,
                 qPrintable(QStringLiteral("%1 x %2 pt").arg(words.page.width()).arg(words.page.height())));
        QList<QRectF> lines; // the box of each line's first word
        for (const auto& [text, box] : words.words)
            if (text == QLatin1String("Report"))
                lines << box;
        QCOMPARE(lines.size(), 20);
        for (int i = 0; i < lines.size(); ++i) {
            // The queue's A5 is 421 pt wide, a hair wider than the 419.5 pt
            // of 148 mm that the page is drawn on: it lands half a point in.
            QVERIFY2(qAbs(lines[i].left() - left) < 1, qPrintable(QString::number(lines[i].left())));
            if (i > 0) // 6 lines per inch
                QVERIFY2(qAbs(lines[i].top() - lines[i - 1].top() - 12) < 0.05,
                         qPrintable(QString::number(lines[i].top() - lines[i - 1].top())));
        }
        // The first line's cell starts 0.75 inches from the top; its letters a little below.
        QVERIFY2(lines[0].top() >= 54 && lines[0].top() < 57, qPrintable(QString::number(lines[0].top())));
    }

    // The target hands a document to the spooler as one job at EndDoc, laid
    // out on the default printer's own paper; an aborted one never gets there.
    void defaultPrinterTargetHandsOneJobToTheSpooler()
    {
        QVERIFY2(scheduler->AddPdfPrinter() && scheduler->SetDefaultPaper(QStringLiteral("Letter")),
                 qPrintable(scheduler->Error()));
        const auto restore = qScopeGuard([] { scheduler->SetDefaultPaper(QStringLiteral("A4")); });
        const int jobs = scheduler->AllJobs();
        {
            const auto aborted = CreateDefaultPrinterTarget();
            aborted->BeginDoc();
            aborted->Canvas()->drawText(100, 100, QStringLiteral("Never printed"));
            aborted->Abort();
        }
        QCOMPARE(scheduler->AllJobs(), jobs);

        const auto target = CreateDefaultPrinterTarget();
        target->BeginDoc();
        const TPageGeometry g = target->Geometry();
        QVERIFY2(qAbs(double(g.physW) / g.dpiX - 8.5) < 0.01 && qAbs(double(g.physH) / g.dpiY - 11) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2 at %3 dpi").arg(g.physW).arg(g.physH).arg(g.dpiX)));
        target->Canvas()->drawText(g.dpiX, g.dpiY, QStringLiteral("Target page one"));
        target->NewPage();
        target->Canvas()->drawText(g.dpiX, g.dpiY, QStringLiteral("Target page two"));
        target->EndDoc();
        QCOMPARE(scheduler->AllJobs(), jobs + 1);
        const QString pdf = newPdf();
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(pdfPages(pdf), 2);
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("Target page one")) && text.contains(QStringLiteral("Target page two")));
        QVERIFY(!text.contains(QStringLiteral("Never printed")));
    }

    void noDefaultPrinterFailsAtTheStartOfTheDocument()
    {
        QVERIFY2(scheduler->RemovePrinters(), qPrintable(scheduler->Error()));
        QVERIFY(!PrintersInstalled());
        const auto target = CreateDefaultPrinterTarget();
        try {
            target->BeginDoc();
            QFAIL("a document started without a printer");
        } catch (const EPrinter& e) {
            QCOMPARE(e.Message(), QStringLiteral("There is no default printer currently selected"));
        }
        target->Abort();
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
    TCupsScheduler cups; // before any CUPS client in this process
    scheduler = &cups;
    QApplication app(argc, argv);
    TestPrintCups test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_print_cups.moc"
