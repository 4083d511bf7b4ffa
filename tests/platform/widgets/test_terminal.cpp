/*
 * Checks the terminal's text buffer, its CP1252 conversion and the widget that draws it. byteRules
 * writes bytes into a fresh buffer and compares the screen, with trailing blanks and empty rows
 * dropped, and the cursor position. Other tests cover the bell count, scrolling into a bounded
 * ring of rows, a large write's speed, deferred scroll-bar updates while a view is held scrolled
 * back, and drawn pixels. Cursor columns count from 0, so a full row of 65 leaves the column at
 * 65, one past the last cell.
 */
#include "platform/base/Cp1252.h"
#include "platform/widgets/AdTerminal.h"
#include "platform/widgets/TerminalBuffer.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

namespace {
// The screen with trailing blanks and trailing empty rows dropped.
QStringList screen(const TTerminalBuffer& b)
{
    // Bytes are read as Latin-1, so byte 0xE9 compares equal to U+00E9 in the expected rows.
    QStringList rows;
    for (int r = 0; r < TTerminalBuffer::ScreenRows; ++r)
        rows << QString::fromLatin1(b.ScreenRow(r).toByteArray()).remove(QRegularExpression(QStringLiteral(" +$")));
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}
} // namespace

class TestTerminal : public QObject {
    Q_OBJECT
private slots:
    void byteRules_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("cursorRow");
        QTest::addColumn<int>("cursorColumn");
        const QByteArray full(65, 'x');
        QTest::newRow("text") << QByteArray("hello") << QStringList{"hello"} << 0 << 5;
        QTest::newRow("CR LF") << QByteArray("ab\r\ncd") << QStringList{"ab", "cd"} << 1 << 2;
        // LF moves down without going back to column 0: "ab" leaves the column at 2, so "cd"
        // starts there and the row reads "  cd".
        QTest::newRow("LF keeps column") << QByteArray("ab\ncd") << QStringList{"ab", "  cd"} << 1 << 4;
        QTest::newRow("CR overwrites") << QByteArray("abcd\rXY") << QStringList{"XYcd"} << 0 << 2;
        QTest::newRow("BS") << QByteArray("abc\b\bX") << QStringList{"aXc"} << 0 << 2;
        QTest::newRow("BS stops at column 1") << QByteArray("\b\bX") << QStringList{"X"} << 0 << 1;
        // Tabs go to the next multiple of 8: "a" leaves column 1, TAB goes to 8, "b" leaves 9, TAB
        // goes to 16, "c" leaves the cursor at 17.
        QTest::newRow("TAB stops every 8") << QByteArray("a\tb\tc") << QStringList{"a       b       c"} << 0 << 17;
        QTest::newRow("TAB at a stop moves on")
            << QByteArray("12345678\tX") << QStringList{"12345678        X"} << 0 << 17;
        // 63 blanks leave column 63. The first TAB reaches 64, the last column, and the second has
        // no later stop so it stays there; X lands at 64 and the cursor ends at 65.
        QTest::newRow("TAB stops at the last column")
            << QByteArray(63, ' ') + "\t\tX" << QStringList{QString(64, ' ') + "X"} << 0 << 65;
        QTest::newRow("other controls ignored") << QByteArray("a\x01\x1b\x00\x0c\x0b"
                                                              "b",
                                                              7)
                                                << QStringList{"ab"} << 0 << 2;
        QTest::newRow("BEL writes nothing") << QByteArray("a\ab") << QStringList{"ab"} << 0 << 2;
        // After the 65th character the column sits at 65 without wrapping yet, so CR LF leads to
        // row 1 and not to a blank row between.
        QTest::newRow("row of 65 then CR LF: no empty row")
            << full + "\r\nz" << QStringList{QString(full), "z"} << 1 << 1;
        QTest::newRow("66th character wraps") << full + "yz" << QStringList{QString(full), "yz"} << 1 << 2;
        // BS from the pending column 65 goes back to 64, so E overwrites the last x instead of
        // wrapping.
        QTest::newRow("BS after a full row") << full + "\bE" << QStringList{QString(64, 'x') + "E"} << 0 << 65;
        QTest::newRow("8-bit bytes are written")
            << QByteArray("\xc4\x80\xff") << QStringList{"\u00c4\u0080\u00ff"} << 0 << 3;
        // Long runs are scanned many bytes at a time: a control byte counts
        // wherever it stands in one, and bytes of 128 and above are text.
        for (const int at : {0, 7, 8, 15, 16, 17, 31, 40, 62}) {
            // Positions 0, 7, 8, 15, 16, 17 and 31 sit on and beside multiples of 8 and 16. The 63
            // bytes stay within one row.
            const QByteArray before(at, 'a'), after(63 - at, '\xe9');
            const QString shown(63 - at, QChar(0xe9));
            // After CR the 63 - at é's overwrite from column 0. When at = 40, 23 é's cover 23 of
            // the 40 a's, leaving 17 a's shown and the cursor at 23.
            QTest::addRow("CR at %d of a run", at)
                << before + '\r' + after << QStringList{shown + QString(qMax(0, at - (63 - at)), u'a')} << 0 << 63 - at;
            // SOH is ignored, so the row is every a followed by every é, and the cursor ends at
            // 63.
            QTest::addRow("SOH at %d of a run", at)
                << before + '\x01' + after << QStringList{QString(before) + shown} << 0 << 63;
        }
    }
    void byteRules()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(int, cursorRow);
        QFETCH(int, cursorColumn);
        TTerminalBuffer b;
        b.Write(bytes);
        QCOMPARE(screen(b), rows);
        QCOMPARE(b.CursorRow(), cursorRow);
        QCOMPARE(b.CursorColumn(), cursorColumn);
    }

    void bellsAreCounted()
    {
        TTerminalBuffer b;
        // Write returns the number of BELs in what it wrote: here 3, and 0 when there are none.
        QCOMPARE(b.Write("a\a\ab\a"), 3);
        QCOMPARE(b.Write("none"), 0);
    }

    void lineFeedAtTheLastRowScrolls()
    {
        TTerminalBuffer b;
        for (int i = 0; i < 20; ++i)
            b.Write("line " + QByteArray::number(i) + "\r\n");
        QCOMPARE(b.CursorRow(), 16);
        QCOMPARE(b.RowCount(), 21);
        QCOMPARE(b.ScreenRow(0).toByteArray().trimmed(), QByteArray("line 4"));
        QCOMPARE(b.ScreenRow(15).toByteArray().trimmed(), QByteArray("line 19"));
        QCOMPARE(b.Row(0).toByteArray().trimmed(), QByteArray("line 0"));
        QCOMPARE(b.ScrolledRows(), 4);
    }

    void scrollBackIsBounded()
    {
        TTerminalBuffer b;
        for (int i = 0; i < 1000; ++i)
            b.Write("line " + QByteArray::number(i) + "\r\n");
        QCOMPARE(b.RowCount(), TTerminalBuffer::Capacity);
        QCOMPARE(b.Row(0).toByteArray().trimmed(), QByteArray("line 801"));
        QCOMPARE(b.ScreenRow(15).toByteArray().trimmed(), QByteArray("line 999"));
    }

    // Megabytes in one write: the time stays proportional to the size and
    // the rows kept stay those of the ring.
    void largeWriteIsLinear()
    {
        QByteArray chunk;
        // Each line ends in CR LF, so screen row 15 holds the last full line and row 16 the empty
        // cursor row.
        for (int i = 0; chunk.size() < 8 * 1024 * 1024; ++i)
            chunk += "TEXT=line number " + QByteArray::number(i) + " with some more text to fill the row\r\n";
        TTerminalBuffer b;
        QElapsedTimer t;
        t.start();
        b.Write(chunk);
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(b.RowCount(), TTerminalBuffer::Capacity);
        QVERIFY(b.ScreenRow(15).startsWith("TEXT=line number "));
    }

    void cp1252()
    {
        QCOMPARE(Cp1252::ToUnicode("\x80\x8a\x9f\xc4\xe9 A"), QStringLiteral("\u20ac\u0160\u0178\u00c4\u00e9 A"));
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        // Every byte 0..255 must survive a round trip; a character with no CP1252 code, like
        // U+4E2D below, comes back as '?'.
        QCOMPARE(Cp1252::FromUnicode(Cp1252::ToUnicode(all)), all);
        QCOMPARE(Cp1252::FromUnicode(u"\u20ac\u4e2d"), QByteArray("\x80?"));
        // Drawn rows show control points as blanks.
        QCOMPARE(TAdTerminal::RowText("a\x7f\x81\x80"), QStringLiteral("a  \u20ac"));
    }

    void writesAreDrawnLaterOnce()
    {
        TAdTerminal term;
        term.resize(term.sizeHint());
        term.show();
        QVERIFY(QTest::qWaitForWindowExposed(&term));
        for (int i = 0; i < 100; ++i)
            term.WriteString("row " + QByteArray::number(i) + "\r\n");
        // Taken at once, shown after the event loop has run.
        QCOMPARE(term.Buffer().ScreenRow(15).toByteArray().trimmed(), QByteArray("row 99"));
        auto* bar = term.findChild<QScrollBar*>();
        QVERIFY(bar);
        // The buffer holds the text at once, but the scroll bar's range stays 0 until events are
        // processed.
        QCOMPARE(bar->maximum(), 0);
        QCoreApplication::processEvents();
        // 100 lines and the cursor row make 101 rows; with 17 on screen the last top row is 84.
        QCOMPARE(bar->maximum(), 100 + 1 - 17);
        QCOMPARE(term.TopRow(), bar->maximum()); // follows the new text
        // Scrolled back, the view keeps its rows while more arrive.
        bar->setValue(10);
        const QByteArray seen = term.Buffer().Row(10).toByteArray();
        for (int i = 100; i < 150; ++i)
            term.WriteString("row " + QByteArray::number(i) + "\r\n");
        QCOMPARE(bar->maximum(), 100 + 1 - 17);
        QCoreApplication::processEvents();
        QCOMPARE(bar->maximum(), 150 + 1 - 17);
        QCOMPARE(term.Buffer().Row(term.TopRow()).toByteArray(), seen);
        QCOMPARE(term.accessibleName(), QStringLiteral("Terminal"));
    }

    void paintsTheTextInItsColours()
    {
        TAdTerminal term;
        term.resize(term.sizeHint());
        term.SetColor(Qt::black);
        term.SetFontColor(QColor(192, 192, 192));
        // 0xDB is a printable CP1252 letter, so the top-left cells must show some pixels in the
        // font colour, while the middle of the widget shows only background.
        term.WriteString("\xdb\xdb\xdb");
        term.show();
        QCoreApplication::processEvents();
        const QImage image = term.grab().toImage();
        bool text = false;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 20; ++x)
                text = text || image.pixel(x, y) == qRgb(192, 192, 192);
        QVERIFY(text);
        QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), qRgb(0, 0, 0));
    }

    // The pane's 65 columns fill the width the layout gives it (572 px less
    // the scroll bar) with the Terminal font's 8 px cells, whatever
    // fixed-pitch font stands in for it: a full row's last letter is drawn
    // in the 65th cell, not two thirds of the way across.
    void aFullRowFillsThePane()
    {
        TAdTerminal term;
        term.resize(572, 207);
        term.SetColor(Qt::black);
        term.SetFontColor(Qt::white);
        term.WriteString(QByteArray(TTerminalBuffer::Columns, 'M'));
        term.show();
        QCoreApplication::processEvents();
        const QImage image = term.grab().toImage();
        int inkRight = -1;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 2 + TTerminalBuffer::Columns * 8 + 8; ++x)
                if (image.pixel(x, y) != qRgb(0, 0, 0))
                    inkRight = qMax(inkRight, x);
        // Cells are taken to start 2 px in, so the 65th cell spans x = 514 to 521. The rightmost
        // ink must fall inside it: past the 64th cell but not beyond the 65th.
        QVERIFY2(inkRight > 2 + (TTerminalBuffer::Columns - 1) * 8, qPrintable(QString::number(inkRight)));
        QVERIFY2(inkRight < 2 + TTerminalBuffer::Columns * 8, qPrintable(QString::number(inkRight)));
    }
};

QTEST_MAIN(TestTerminal)
#include "test_terminal.moc"
