// The RDS character set, the LED font's codes for the characters it decodes
// to, and the programme type names.
#include "rds/LedText.h"
#include "rds/ProgrammeType.h"
#include "rds/RdsCharset.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// The glyph names of the LED font's table, by code.
QHash<int, QString> glyphNames()
{
    QFile file(QStringLiteral(DIALMIRA_SOURCE_DIR "/display/glyphs/led5x7.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<int, QString> names;
    static const QRegularExpression header(QStringLiteral("^(\\d{3}) (.+)$"));
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QRegularExpressionMatch m = header.match(QString::fromLatin1(line.trimmed()));
        if (m.hasMatch())
            names.insert(m.captured(1).toInt(), m.captured(2));
    }
    return names;
}

// How the font's table names the glyph of a character beyond ASCII.
QString glyphNameOf(QChar c)
{
    static const QHash<QChar, QString> symbols = {{QChar(0x20AC), "euro sign"},   {QChar(0x00A3), "pound sign"},
                                                  {QChar(0x00B0), "degree sign"}, {QChar(0x00B5), "micro sign"},
                                                  {QChar(0x00DF), "sharp s"},     {QChar(0x00B1), "plus-minus"}};
    static const QHash<QChar, QString> marks = {{QChar(0x0301), "acute"},      {QChar(0x0300), "grave"},
                                                {QChar(0x0302), "circumflex"}, {QChar(0x0327), "cedilla"},
                                                {QChar(0x0308), "umlaut"},     {QChar(0x0303), "tilde"}};
    if (symbols.contains(c))
        return symbols.value(c);
    const QString parts = c.decomposition();
    if (parts.size() != 2 || !marks.contains(parts[1]))
        return {};
    return parts[0] + u' ' + marks.value(parts[1]);
}

} // namespace

class TestRdsCharset : public QObject {
    Q_OBJECT
private slots:
    void decodesTheBasicTable_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QChar>("character");
        QTest::newRow("letter") << 0x41 << QChar(u'A');
        QTest::newRow("digit") << 0x39 << QChar(u'9');
        QTest::newRow("0x24 is the currency sign") << 0x24 << QChar(0x00A4);
        QTest::newRow("0xAB is the dollar") << 0xAB << QChar(u'$');
        QTest::newRow("0x5E horizontal bar") << 0x5E << QChar(0x2015);
        QTest::newRow("0x60 double vertical line") << 0x60 << QChar(0x2016);
        QTest::newRow("0x7E overline") << 0x7E << QChar(0x00AF);
        QTest::newRow("a acute") << 0x80 << QChar(0x00E1);
        QTest::newRow("sharp s") << 0x8D << QChar(0x00DF);
        QTest::newRow("a umlaut") << 0x91 << QChar(0x00E4);
        QTest::newRow("u umlaut") << 0x99 << QChar(0x00FC);
        QTest::newRow("g breve") << 0x9D << QChar(0x011F);
        QTest::newRow("euro") << 0xA9 << QChar(0x20AC);
        QTest::newRow("arrow down") << 0xAF << QChar(0x2193);
        QTest::newRow("plus-minus") << 0xB4 << QChar(0x00B1);
        QTest::newRow("section sign") << 0xBF << QChar(0x00A7);
        QTest::newRow("C caron") << 0xCB << QChar(0x010C);
        QTest::newRow("U umlaut") << 0xD9 << QChar(0x00DC);
        QTest::newRow("eth") << 0xEF << QChar(0x00F0);
        QTest::newRow("t stroke") << 0xFE << QChar(0x0167);
        QTest::newRow("end of text is no character") << 0x0D << QChar(u' ');
        QTest::newRow("control code") << 0x0A << QChar(u' ');
        QTest::newRow("0x7F") << 0x7F << QChar(u' ');
        QTest::newRow("0xFF") << 0xFF << QChar(u' ');
    }
    void decodesTheBasicTable()
    {
        QFETCH(int, code);
        QFETCH(QChar, character);
        QCOMPARE(RdsCharset::ToUnicode(quint8(code)), character);
    }

    // Every place of the table that holds a character holds a printable one
    // of its own: a column shifted by one would show as a repeat.
    void everyCharacterOnce()
    {
        QSet<QChar> seen;
        for (int code = 0x21; code <= 0xFE; ++code) {
            if (code == 0x7F)
                continue;
            const QChar c = RdsCharset::ToUnicode(quint8(code));
            QVERIFY2(c.isPrint() && !c.isSpace(), qPrintable(QString::number(code, 16)));
            QVERIFY2(!seen.contains(c), qPrintable(QString::number(code, 16)));
            seen.insert(c);
        }
    }

    // The LED font's code for each character is the glyph the font's own
    // table names for it; every glyph beyond ASCII is reachable from RDS.
    void ledCodesAreTheFontsGlyphs()
    {
        const QHash<int, QString> names = glyphNames();
        QVERIFY(names.size() == 126);
        QSet<int> reached;
        for (int code = 0; code < 256; ++code) {
            const QChar c = RdsCharset::ToUnicode(quint8(code));
            const int led = LedCodeOf(c);
            if (c.unicode() >= 32 && c.unicode() <= 126) {
                QCOMPARE(led, int(c.unicode()));
                continue;
            }
            const QString expected = glyphNameOf(c);
            if (led == 32) {
                QVERIFY2(expected.isEmpty() ||
                             !std::any_of(names.cbegin(), names.cend(),
                                          [&](const QString& n) { return n.contains(expected); }),
                         qPrintable(QStringLiteral("no glyph for %1, but the font has one").arg(c)));
                continue;
            }
            const QString name = names.value(led);
            // An umlaut's glyph serves both cases: "A umlaut (also a umlaut)".
            QVERIFY2(name == expected || name.startsWith(expected + " (also ") ||
                         name.endsWith(QStringLiteral("(also %1)").arg(expected)),
                     qPrintable(QStringLiteral("%1 drawn as glyph %2, \"%3\"").arg(c).arg(led).arg(name)));
            reached.insert(led);
        }
        for (int glyph = 127; glyph <= 150; ++glyph)
            QVERIFY2(reached.contains(glyph), qPrintable(names.value(glyph)));
    }

    void ledTextOfDecodedCharacters()
    {
        QCOMPARE(LedText(u"Kv\u00E4ll \u20AC5"),
                 QByteArray("Kv\x87ll \x7F"
                            "5"));
        QCOMPARE(LedText(u"\u00C9t\u00E9"), QByteArray(" t\x83"));   // no glyph for capital E acute
        QCOMPARE(LedText(u"\u00A4\u2015\u0160"), QByteArray("   ")); // nor for these
        QCOMPARE(LedText(u"\u00D6\u00F6\u00DC\u00FC\u00DF"), QByteArray("\x8c\x8c\x89\x89\x95"));
    }

    void programmeTypeNames_data()
    {
        QTest::addColumn<int>("pty");
        QTest::addColumn<QString>("rds");
        QTest::addColumn<QString>("rbds");
        QTest::newRow("0") << 0 << "No programme type"
                           << "No program type";
        QTest::newRow("1") << 1 << "News"
                           << "News";
        QTest::newRow("4") << 4 << "Sport"
                           << "Talk";
        QTest::newRow("10") << 10 << "Pop music"
                            << "Country";
        QTest::newRow("18") << 18 << "Children's programmes"
                            << "Language";
        QTest::newRow("26") << 26 << "National music"
                            << "Hip hop";
        QTest::newRow("27") << 27 << "Oldies music"
                            << "";
        QTest::newRow("29") << 29 << "Documentary"
                            << "Weather";
        QTest::newRow("31") << 31 << "Alarm"
                            << "Emergency";
        QTest::newRow("out of range") << 32 << ""
                                      << "";
        QTest::newRow("negative") << -1 << ""
                                  << "";
    }
    void programmeTypeNames()
    {
        QFETCH(int, pty);
        QFETCH(QString, rds);
        QFETCH(QString, rbds);
        QCOMPARE(PtyName(pty, TPtyTable::Rds), rds);
        QCOMPARE(PtyName(pty, TPtyTable::Rbds), rbds);
    }
};

QTEST_GUILESS_MAIN(TestRdsCharset)
#include "test_rdscharset.moc"
