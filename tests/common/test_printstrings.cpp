// Page layout of tbPrintStrings on a print target of known geometry.
#include "common/tbPrintStringsUnit01.h"
#include "platform/base/Errors.h"
#include "platform/print/PrintTarget.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtTest>

namespace {
// 600 dpi, 8.5" x 11" paper, a sixth of an inch unprintable on each edge.
const TPageGeometry kPage600{600, 600, 100, 100, 5100, 6600, 4900, 6400};

// Lines are printed in an 8-point font unless a test asks for a different size.
QFont lineFont(int points = 8)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(points);
    return f;
}

QStringList numbered(int n)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

// One recorded band call: the page number, the band's rectangle and the title the band was given.
struct BandCall {
    int page;
    TPrintRect rect;
    QString title;
};

// Records each call; clears the continue flag on the given call number.
TPrintBandProc recorder(QList<BandCall>& calls, int stopAt = -1)
{
    // Counts calls per recorder, so stopAt is the number of this band's call, across all pages,
    // that stops the job.
    return [&calls, stopAt](QPainter* canvas, int page, const TPrintRect& rect, bool& cont, const QString& title) {
        calls.append({page, rect, title});
        QFont big = canvas->font();
        // Changing the canvas font here checks that tbPrintStrings restores the line font before
        // printing lines.
        big.setPointSize(40); // must not leak into the lines
        canvas->setFont(big);
        if (calls.size() == stopAt)
            cont = false;
    };
}

// The default margins and 6 lines per inch are the ones of the worked 600 dpi example. The fixed
// title is what the band test expects.
int print(TPrintTarget& target, const QStringList& lines, bool countOnly = false, const TPrintBandProc& header = {},
          const TPrintBandProc& footer = {}, float left = 0.75f, float right = 0.5f, float top = 0.75f,
          float bottom = 0.5f, const QFont& font = lineFont())
{
    return tbPrintStrings(target, lines, &font, countOnly, left, right, top, bottom, 6, header, footer,
                          QStringLiteral("About Dialmira"));
}

// Converts a drawn baseline back to the text's top by subtracting the font's ascent, measured on
// the target itself. The const_cast is there because QFontMetrics takes a non-const paint device.
int topOf(const TFixedPrintTarget& target, const TFixedPrintTarget::Text& t)
{
    return qRound(t.baseline.y()) - QFontMetrics(t.font, const_cast<TFixedPrintTarget*>(&target)).ascent();
}
} // namespace

// Needed so TPageGeometry can be a test-data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(TPageGeometry)

class TestPrintStrings : public QObject {
    Q_OBJECT
private slots:
    void roundsHalvesToEven_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("expected");
        QTest::newRow("0.5") << 0.5 << 0;
        QTest::newRow("1.5") << 1.5 << 2;
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("112.5") << 112.5 << 112;
        QTest::newRow("-2.5") << -2.5 << -2;
        // Non-half values round to nearest as usual: 8.33 gives 8.
        QTest::newRow("8.33") << 600 / 72.0 << 8;
    }
    void roundsHalvesToEven()
    {
        QFETCH(double, x);
        QFETCH(int, expected);
        QCOMPARE(R(x), expected);
    }

    void layoutFollowsMarginsAndPrinterBorders_data()
    {
        QTest::addColumn<TPageGeometry>("g");
        QTest::addColumn<QList<float>>("margins"); // left, right, top, bottom, lines per inch
        QTest::addColumn<QList<int>>("print");
        QTest::addColumn<QList<int>>("header");
        QTest::addColumn<QList<int>>("footer");
        QTest::addColumn<int>("step");
        // Left is 0.75 inch = 450 px, less the 100 px border, giving 350. Right is 5100 − 300 −
        // 100 = 4700, and bottom is 6600 − 300 − 100 = 6200. The step is 600 / 6 = 100. The header
        // spans 0..350, and the footer spans 6200 to the printable height of 6400.
        QTest::newRow("600 dpi worked example")
            << kPage600 << QList<float>{0.75f, 0.5f, 0.75f, 0.5f, 6} << QList<int>{350, 350, 4700, 6200}
            << QList<int>{350, 0, 4700, 350} << QList<int>{350, 6200, 4700, 6400} << 100;
        // Margins smaller than the unprintable border clamp to the printable area's edges instead
        // of going negative.
        QTest::newRow("zero margins raised to the printable area")
            << kPage600 << QList<float>{0, 0, 0, 0, 6} << QList<int>{0, 0, 4900, 6400} << QList<int>{0, 0, 4900, 0}
            << QList<int>{0, 6400, 4900, 6400} << 100;
        // Here 0.75 × 150 = 112.5 rounds half-to-even to 112, and right and bottom are 1275 − 112
        // and 1650 − 112. The step 150 / 4 = 37.5 rounds to 38.
        QTest::newRow("150 dpi, 0.75 inch is 112 pixels")
            << TPageGeometry{150, 150, 0, 0, 1275, 1650, 1275, 1650} << QList<float>{0.75f, 0.75f, 0.75f, 0.75f, 4}
            << QList<int>{112, 112, 1163, 1538} << QList<int>{112, 0, 1163, 112} << QList<int>{112, 1538, 1163, 1650}
            << 38;
    }
    void layoutFollowsMarginsAndPrinterBorders()
    {
        QFETCH(TPageGeometry, g);
        QFETCH(QList<float>, margins);
        QFETCH(QList<int>, print);
        QFETCH(QList<int>, header);
        QFETCH(QList<int>, footer);
        QFETCH(int, step);
        const TPrintLayout l = ComputePrintLayout(g, margins[0], margins[1], margins[2], margins[3], margins[4]);
        const auto asList = [](const TPrintRect& r) { return QList<int>{r.Left, r.Top, r.Right, r.Bottom}; };
        QCOMPARE(asList(l.Print), print);
        QCOMPARE(asList(l.Header), header);
        QCOMPARE(asList(l.Footer), footer);
        QCOMPARE(l.LineStep, step);
    }

    void marginsThatLeaveNoAreaFail_data()
    {
        QTest::addColumn<QList<float>>("margins");
        QTest::addColumn<bool>("countOnly");
        QTest::addColumn<QString>("finish");
        // 4.25 + 4.25 inches equals the 8.5 inch paper width, so nothing is left between the
        // margins.
        QTest::newRow("left and right reach the width") << QList<float>{4.25f, 4.25f, 1, 1} << false << "end";
        QTest::newRow("top and bottom reach the height") << QList<float>{1, 1, 6, 5} << false << "end";
        // When only counting, the job ends with abort rather than end, even on this error.
        QTest::newRow("counting only") << QList<float>{5, 5, 1, 1} << true << "abort";
    }
    void marginsThatLeaveNoAreaFail()
    {
        QFETCH(QList<float>, margins);
        QFETCH(bool, countOnly);
        QFETCH(QString, finish);
        TFixedPrintTarget target(kPage600);
        try {
            print(target, numbered(3), countOnly, {}, {}, margins[0], margins[1], margins[2], margins[3]);
            QFAIL("no error");
        } catch (const EPrinter& e) {
            QCOMPARE(e.Message(),
                     QStringLiteral("tbPrintStrings: the supplied margins are too large, there is no "
                                    "area to print left on the page."));
        }
        // The document had begun; it is still finished properly.
        QCOMPARE(target.Log(), (QStringList{"begin", finish}));
        QVERIFY(target.Texts().isEmpty());
    }

    void fiftyEightLinesFitTheWorkedExamplePage()
    {
        TFixedPrintTarget target(kPage600);
        const int height = QFontMetrics(lineFont(), &target).height();
        // Tops run 350 + 100k and must end by 6200. The line at 6050 fits only if the height is at
        // most 150, and one at 6150 would need at most 50. So this range makes exactly 58 lines
        // fit.
        QVERIFY2(height >= 51 && height <= 150, qPrintable(QString::number(height)));
        QCOMPARE(print(target, numbered(60)), 2);
        QCOMPARE(target.Log(), (QStringList{"begin", "newpage", "end"}));
        QCOMPARE(target.Texts().size(), 60);
        for (int i = 0; i < 60; ++i) {
            const auto& t = target.Texts().at(i);
            QCOMPARE(t.text, QStringLiteral("line %1").arg(i));
            QCOMPARE(t.page, i < 58 ? 1 : 2);
            QCOMPARE(qRound(t.baseline.x()), 350);
            QCOMPARE(topOf(target, t), 350 + 100 * (i % 58)); // tops 350 .. 6050
        }
    }

    void pageCountForExactFits_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("pages");
        QTest::newRow("one line") << 1 << 1;
        QTest::newRow("exactly one page") << 58 << 1;
        QTest::newRow("one more") << 59 << 2;
        QTest::newRow("exactly two pages") << 116 << 2;
        QTest::newRow("one more again") << 117 << 3;
    }
    void pageCountForExactFits()
    {
        QFETCH(int, lines);
        QFETCH(int, pages);
        TFixedPrintTarget target(kPage600);
        QList<BandCall> headers, footers;
        QCOMPARE(print(target, numbered(lines), false, recorder(headers), recorder(footers)), pages);
        // Each page after the first is opened by one newpage, and every page gets exactly one
        // header and one footer call.
        QCOMPARE(target.Log().count(QStringLiteral("newpage")), pages - 1);
        QCOMPARE(headers.size(), pages);
        QCOMPARE(footers.size(), pages);
        QCOMPARE(footers.last().page, pages);
        QCOMPARE(target.Texts().size(), lines);
    }

    void lineOnTheLastPossibleTopIsPrinted_data()
    {
        QTest::addColumn<int>("shorter");
        QTest::addColumn<int>("onFirstPage");
        QTest::newRow("top exactly at print bottom - line height") << 0 << 58;
        QTest::newRow("one pixel less room") << 1 << 57;
    }
    void lineOnTheLastPossibleTopIsPrinted()
    {
        QFETCH(int, shorter);
        QFETCH(int, onFirstPage);
        TFixedPrintTarget probe(kPage600);
        const int h = QFontMetrics(lineFont(), &probe).height();
        // Paper cut so that the print bottom (0.5" = 300 px up, less the 100 px
        // unprintable border) is 6050 + h in printable-area pixels.
        const int paperH = 6050 + h + 100 + 300 - shorter;
        // The printable height is the paper height minus the 100 px border at top and bottom.
        TFixedPrintTarget target(TPageGeometry{600, 600, 100, 100, 5100, paperH, 4900, paperH - 200});
        print(target, numbered(60));
        int first = 0;
        for (const auto& t : target.Texts())
            first += t.page == 1;
        QCOMPARE(first, onFirstPage);
    }

    void bandsGetTheirRectsPagesAndTitleAndTheFontComesBack()
    {
        TFixedPrintTarget target(kPage600);
        QList<BandCall> headers, footers;
        QCOMPARE(print(target, numbered(59), false, recorder(headers), recorder(footers)), 2);
        QCOMPARE(headers.size(), 2);
        // These are the same header and footer rectangles as in the layout's worked example.
        QCOMPARE(headers[0].rect, (TPrintRect{350, 0, 4700, 350}));
        QCOMPARE(footers[1].rect, (TPrintRect{350, 6200, 4700, 6400}));
        QCOMPARE(headers[1].page, 2);
        QCOMPARE(footers[0].title, QStringLiteral("About Dialmira"));
        for (const auto& t : target.Texts())
            QCOMPARE(t.font.pointSize(), 8);
    }

    void emptyListGivesOneBlankPage()
    {
        TFixedPrintTarget target(kPage600);
        QList<BandCall> headers, footers;
        // An empty list still counts as one page, but no band is drawn and no newpage is issued.
        QCOMPARE(print(target, {}, false, recorder(headers), recorder(footers)), 1);
        QCOMPARE(target.Log(), (QStringList{"begin", "end"}));
        QVERIFY(headers.isEmpty());
        QVERIFY(footers.isEmpty());
    }

    void countOnlyDiscardsTheJob()
    {
        TFixedPrintTarget target(kPage600);
        // 200 lines at 58 a page need 4 pages (3 × 58 = 174 is too few).
        QCOMPARE(print(target, numbered(200), true), 4);
        QCOMPARE(target.Log().last(), QStringLiteral("abort"));
        QVERIFY(!target.Log().contains(QStringLiteral("end")));
    }

    void clearedContinueFlagAbortsTheJob_data()
    {
        QTest::addColumn<bool>("inHeader");
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<int>("texts");
        // Stopping in page 1's header prints nothing. Stopping in page 2's header or page 1's
        // footer leaves exactly page 1's 58 lines. In every case the result is 0 pages.
        QTest::newRow("first header") << true << 1 << 0;
        QTest::newRow("second header") << true << 2 << 58;
        QTest::newRow("first footer") << false << 1 << 58;
    }
    void clearedContinueFlagAbortsTheJob()
    {
        QFETCH(bool, inHeader);
        QFETCH(int, stopAt);
        QFETCH(int, texts);
        TFixedPrintTarget target(kPage600);
        QList<BandCall> headers, footers;
        const int pages = inHeader ? print(target, numbered(200), false, recorder(headers, stopAt), recorder(footers))
                                   : print(target, numbered(200), false, recorder(headers), recorder(footers, stopAt));
        QCOMPARE(pages, 0);
        QCOMPARE(target.Log().last(), QStringLiteral("abort"));
        QCOMPARE(target.Texts().size(), texts);
        QCOMPARE(headers.size(), stopAt);
        // A header stop means that page's footer was never reached, hence one footer call fewer.
        QCOMPARE(footers.size(), inHeader ? stopAt - 1 : stopAt);
    }

    void absentFontFailsBeforeAnyDocument()
    {
        TFixedPrintTarget target(kPage600);
        try {
            // A null font is rejected with an assertion error before the document begins, so the
            // log stays empty.
            tbPrintStrings(target, numbered(3), nullptr, false, 0.75f, 0.5f, 0.75f, 0.5f, 6, {}, {}, {});
            QFAIL("no error");
        } catch (const EAssertionFailed& e) {
            QVERIFY(e.Message().startsWith(QStringLiteral("tbPrintStrings: requires a valid aFont parameter! (")));
            QVERIFY(e.Message().contains(QStringLiteral("tbPrintStringsUnit01")));
        }
        QVERIFY(target.Log().isEmpty());
    }

    void lineTooHighForThePageFailsInsteadOfLooping()
    {
        TFixedPrintTarget target(kPage600);
        try {
            // 0.5 inch top and bottom margins on an 11 inch page leave 10 inches.
            print(target, numbered(2), false, {}, {}, 0.5f, 0.5f, 0.5f, 0.5f, lineFont(800));
            QFAIL("no error");
        } catch (const EPrinter& e) {
            QVERIFY(e.Message().contains(QStringLiteral("not even one line fits")));
        }
        // This failure ends the document with end, not abort.
        QCOMPARE(target.Log(), (QStringList{"begin", "end"}));
    }

    void defaultBandsDrawRulesTitlePageAndDate()
    {
        TFixedPrintTarget target(kPage600);
        const QFont font = lineFont();
        // With an empty title, the default header prints its own fixed title text on each of the
        // two pages.
        QCOMPARE(tbPrintStrings(target, numbered(59), &font, false, 0.75f, 0.5f, 0.75f, 0.5f, 6, DefaultPrintHeader,
                                DefaultPrintFooter, QString()),
                 2);
        QStringList texts;
        for (const auto& t : target.Texts())
            texts << t.text;
        QCOMPARE(texts.count(QStringLiteral("Tobrinel Print Results")), 2);
        QVERIFY(texts.contains(QStringLiteral("Page 1")));
        QVERIFY(texts.contains(QStringLiteral("Page 2")));
        // Header rule at 350 - 600 div 18, footer rule on the footer's top.
        QList<int> ruleYs;
        for (const auto& l : target.Lines())
            if (l.page == 1)
                ruleYs << qRound(l.from.y());
        // 600 div 18 is 33 by integer division, so the header rule sits at 317 and the footer rule
        // on the footer's top at 6200.
        QCOMPARE(ruleYs, (QList<int>{350 - 33, 6200}));
        for (const auto& t : target.Texts()) {
            if (t.text == QStringLiteral("Page 2")) {
                QCOMPARE(t.page, 2);
                QCOMPARE(topOf(target, t), 6200 + 33);
                const int width = QFontMetrics(t.font, &target).horizontalAdvance(t.text);
                // The page number is right-aligned, so its start is the print right edge minus its
                // own width.
                QCOMPARE(qRound(t.baseline.x()), 4700 - width);
                QCOMPARE(t.font.pointSize(), 8);
            }
        }
    }
};

QTEST_MAIN(TestPrintStrings)
#include "test_printstrings.moc"
