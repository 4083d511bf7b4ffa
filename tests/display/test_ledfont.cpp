#include "display/LedFont.h"

#include <QFile>
#include <QtTest>

#include <set>

class TestLedFont : public QObject {
    Q_OBJECT
private slots:
    void compiledTableIsComplete()
    {
        // The table in the source tree and the one compiled in must agree.
        QFile f(QStringLiteral(DIALMIRA_SOURCE_DIR "/display/glyphs/led5x7.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString why;
        const auto table = LedFont::ParseGlyphTable(f.readAll(), &why);
        QVERIFY2(table, qPrintable(why));
        QVERIFY(*table == LedFont::Glyphs());
        // Space is the blank cell; every other glyph lights something.
        QCOMPARE(LedFont::Glyphs()[0], LedFont::Glyph{});
        for (int i = 1; i < LedFont::GlyphCount; ++i)
            QVERIFY2(LedFont::Glyphs()[i] != LedFont::Glyph{}, qPrintable(QString::number(i + 32)));
    }

    void badTablesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("why");
        const QByteArray glyph = "#####\n#####\n#####\n#####\n#####\n#####\n#####\n";
        QByteArray all;
        for (int c = 32; c <= 157; ++c)
            all += QByteArray::number(c).rightJustified(3, '0') + " x\n" + glyph;
        QTest::newRow("missing") << QByteArray(all).replace("157 x\n" + glyph, "") << "code 157 is missing";
        QTest::newRow("twice") << all + "040 again\n" + glyph << "code 40 is given twice";
        QTest::newRow("out of range") << all + "158 x\n" + glyph << "code 158 is outside 32..157";
        QTest::newRow("six rows") << QByteArray(all).replace("033 x\n#####\n", "033 x\n")
                                  << "glyph 33 has 6 rows, not 7";
        QTest::newRow("eight rows") << QByteArray(all).replace("033 x\n", "033 x\n.....\n")
                                    << "dot row outside a glyph";
        QTest::newRow("bad dot") << QByteArray(all).replace("033 x\n#####", "033 x\n##o##") << "expected five";
        QTest::newRow("short row") << QByteArray(all).replace("033 x\n#####", "033 x\n####") << "expected five";
    }
    void badTablesAreRefused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        QString error;
        QVERIFY(!LedFont::ParseGlyphTable(text, &error));
        QVERIFY2(error.contains(why), qPrintable(error));
    }

    void stripsHaveTheirSizesAndThreeColours()
    {
        const QImage& regular = LedFont::Strip(fs11x13);
        const QImage& bold = LedFont::Strip(fs11x13_bold);
        QCOMPARE(regular.size(), QSize(693, 28));
        QCOMPARE(bold.size(), QSize(694, 28));
        for (const QImage* strip : {&regular, &bold}) {
            std::set<QRgb> colours;
            for (int y = 0; y < strip->height(); ++y)
                for (int x = 0; x < strip->width(); ++x)
                    colours.insert(strip->pixel(x, y));
            QCOMPARE(colours, (std::set<QRgb>{LedFont::Lit, LedFont::Unlit, LedFont::Background}));
            // The two rows of cells are 2 pixels apart: rows 13 and 14 are background.
            for (int x = 0; x < strip->width(); ++x)
                QVERIFY(strip->pixel(x, 13) == LedFont::Background && strip->pixel(x, 14) == LedFont::Background);
        }
    }

    void dotsSitOnATwoPixelGrid()
    {
        // 'T' (code 84, upper row, cell 52): top row lit, then a lit middle column.
        const int x0 = 52 * 11;
        const QImage& regular = LedFont::Strip(fs11x13);
        const QImage& bold = LedFont::Strip(fs11x13_bold);
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(regular.pixel(x0 + 1 + 2 * c, 0), LedFont::Lit);
            QCOMPARE(regular.pixel(x0 + 2 + 2 * c, 0), LedFont::Background);
            QCOMPARE(bold.pixel(x0 + 1 + 2 * c, 0), LedFont::Lit);
            QCOMPARE(bold.pixel(x0 + 2 + 2 * c, 0), LedFont::Lit); // bold: lit dots two wide
        }
        QCOMPARE(regular.pixel(x0 + 1, 2), LedFont::Unlit);
        QCOMPARE(bold.pixel(x0 + 2, 2), LedFont::Background); // unlit dots stay one pixel
        QCOMPARE(regular.pixel(x0 + 5, 12), LedFont::Lit);
        QCOMPARE(regular.pixel(x0 + 5, 11), LedFont::Background);
        QCOMPARE(regular.pixel(x0, 0), LedFont::Background);
        QCOMPARE(regular.pixel(x0 + 10, 0), LedFont::Background);
        // Code 95 opens the lower row; 157 (all lit) closes it.
        QCOMPARE(LedFont::CellX(95), 0);
        QCOMPARE(LedFont::CellY(95), 15);
        QCOMPARE(regular.pixel(1, 15 + 12), LedFont::Lit); // '_' bottom row
        QCOMPARE(regular.pixel(1, 15), LedFont::Unlit);
        QCOMPARE(LedFont::CellX(157), 682);
        QCOMPARE(regular.pixel(682 + 9, 15), LedFont::Lit);
    }

    void repertoire_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("code");
        const std::pair<int, int> cases[] = {
            {'A', 'A'}, {32, 32},   {126, 126}, {127, 127}, {157, 157}, {196, 135}, {228, 135},
            {214, 140}, {246, 140}, {220, 137}, {252, 137}, {223, 149}, {177, 150}, {0, 32},
            {7, 32},    {31, 32},   {158, 32},  {233, 32},  {255, 32},
        };
        for (auto [b, c] : cases)
            QTest::newRow(qPrintable(QString::number(b))) << b << c;
    }
    void repertoire()
    {
        QFETCH(int, byte);
        QFETCH(int, code);
        QCOMPARE(LedFont::GlyphCode(uchar(byte)), code);
    }
};

QTEST_APPLESS_MAIN(TestLedFont)
#include "test_ledfont.moc"
