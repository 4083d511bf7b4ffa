#include "platform/base/Cp1252.h"
#include "platform/widgets/AdTerminal.h"
#include "platform/widgets/TerminalBuffer.h"
#include "platform/widgets/TerminalText.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

Q_DECLARE_METATYPE(TTerminalRange)
Q_DECLARE_METATYPE(TTerminalPoint)

namespace {
// The screen with trailing blanks and trailing empty rows dropped.
QStringList screen(const TTerminalBuffer& b)
{
    QStringList rows;
    for (int r = 0; r < TTerminalBuffer::ScreenRows; ++r)
        rows << QString::fromLatin1(b.ScreenRow(r).toByteArray()).remove(QRegularExpression(QStringLiteral(" +$")));
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

// Every row held, trailing blanks dropped.
QStringList allRows(const TTerminalBuffer& b)
{
    QStringList rows;
    for (int r = 0; r < b.RowCount(); ++r)
        rows << QString::fromLatin1(b.Row(r).toByteArray()).remove(QRegularExpression(QStringLiteral(" +$")));
    return rows;
}

// Lines as the window writes them: each followed by CR LF.
void writeLines(TTerminalBuffer& b, const QList<QByteArray>& lines, qint64 timeMs = 0)
{
    for (const QByteArray& line : lines) {
        b.Write(line, timeMs);
        b.Write("\r\n", timeMs);
    }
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
        QTest::newRow("LF keeps column") << QByteArray("ab\ncd") << QStringList{"ab", "  cd"} << 1 << 4;
        QTest::newRow("CR overwrites") << QByteArray("abcd\rXY") << QStringList{"XYcd"} << 0 << 2;
        QTest::newRow("BS") << QByteArray("abc\b\bX") << QStringList{"aXc"} << 0 << 2;
        QTest::newRow("BS stops at column 1") << QByteArray("\b\bX") << QStringList{"X"} << 0 << 1;
        QTest::newRow("TAB stops every 8") << QByteArray("a\tb\tc") << QStringList{"a       b       c"} << 0 << 17;
        QTest::newRow("TAB at a stop moves on")
            << QByteArray("12345678\tX") << QStringList{"12345678        X"} << 0 << 17;
        QTest::newRow("TAB stops at the last column")
            << QByteArray(63, ' ') + "\t\tX" << QStringList{QString(64, ' ') + "X"} << 0 << 65;
        QTest::newRow("other controls ignored") << QByteArray("a\x01\x1b\x00\x0c\x0b"
                                                              "b",
                                                              7)
                                                << QStringList{"ab"} << 0 << 2;
        QTest::newRow("BEL writes nothing") << QByteArray("a\ab") << QStringList{"ab"} << 0 << 2;
        QTest::newRow("row of 65 then CR LF: no empty row")
            << full + "\r\nz" << QStringList{QString(full), "z"} << 1 << 1;
        QTest::newRow("66th character wraps") << full + "yz" << QStringList{QString(full), "yz"} << 1 << 2;
        QTest::newRow("BS after a full row") << full + "\bE" << QStringList{QString(64, 'x') + "E"} << 0 << 65;
        QTest::newRow("8-bit bytes are written")
            << QByteArray("\xc4\x80\xff") << QStringList{"\u00c4\u0080\u00ff"} << 0 << 3;
        // Long runs are scanned many bytes at a time: a control byte counts
        // wherever it stands in one, and bytes of 128 and above are text.
        for (const int at : {0, 7, 8, 15, 16, 17, 31, 40, 62}) {
            const QByteArray before(at, 'a'), after(63 - at, '\xe9');
            const QString shown(63 - at, QChar(0xe9));
            QTest::addRow("CR at %d of a run", at)
                << before + '\r' + after << QStringList{shown + QString(qMax(0, at - (63 - at)), u'a')} << 0 << 63 - at;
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
        QCOMPARE(b.RowCount(), TTerminalBuffer::DefaultCapacity);
        QCOMPARE(b.Row(0).toByteArray().trimmed(), QByteArray("line 801"));
        QCOMPARE(b.ScreenRow(15).toByteArray().trimmed(), QByteArray("line 999"));
    }

    // Megabytes in one write: the time stays proportional to the size and
    // the rows kept stay those of the ring.
    void largeWriteIsLinear()
    {
        QByteArray chunk;
        for (int i = 0; chunk.size() < 8 * 1024 * 1024; ++i)
            chunk += "TEXT=line number " + QByteArray::number(i) + " with some more text to fill the row\r\n";
        TTerminalBuffer b;
        QElapsedTimer t;
        t.start();
        b.Write(chunk);
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(b.RowCount(), TTerminalBuffer::DefaultCapacity);
        QVERIFY(b.ScreenRow(15).startsWith("TEXT=line number "));
    }

    // The escaped view shows each byte that is not plain text as the capture
    // file writes it; CR LF still ends the row.
    void escapedView_data()
    {
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("control bytes") << QList<QByteArray>{"PS=CTRL\x01\x02X"} << QStringList{"PS=CTRL\\x01\\x02X"};
        QTest::newRow("a CR LF sender's LF") << QList<QByteArray>{"PS=A", "\nPS=B"} << QStringList{"PS=A", "\\nPS=B"};
        QTest::newRow("tab, bell, 8-bit, NUL")
            << QList<QByteArray>{QByteArray("a\tb\a\xe9\x00\x7f", 7)} << QStringList{"a\\tb\\x07\\xE9\\x00\\x7F"};
        QTest::newRow("backslash and quote as in a capture")
            << QList<QByteArray>{"TEXT=\"C:\\x\""} << QStringList{"TEXT=\\\"C:\\\\x\\\""};
        QTest::newRow("a CR without LF") << QList<QByteArray>{"a\rb"} << QStringList{"a\\rb"};
        QTest::newRow("backspace does not move") << QList<QByteArray>{"ab\b\bX"} << QStringList{"ab\\x08\\x08X"};
        QTest::newRow("an escape that reaches the last column wraps")
            << QList<QByteArray>{QByteArray(63, 'x') + '\x01'} << QStringList{QString(63, u'x') + "\\x", "01"};
        QTest::newRow("empty line") << QList<QByteArray>{"A", "", "B"} << QStringList{"A", "", "B"};
    }
    void escapedView()
    {
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QStringList, rows);
        TTerminalBuffer b;
        b.SetEscaped(true);
        writeLines(b, lines);
        QCOMPARE(screen(b), rows);
        QCOMPARE(b.CursorColumn(), 0);
    }

    // Switching the view draws every row held anew from the bytes written,
    // times and all, and switching back gives the rows that were there.
    void switchingTheViewDrawsTheRowsAnew()
    {
        TTerminalBuffer b;
        writeLines(b, {"PS=CTRL\x01\x02X", "TEXT=caf\xe9"}, 1000);
        writeLines(b, {"\nRT1=" + QByteArray(70, 'r')}, 2000);
        const QStringList plain = allRows(b);
        QCOMPARE(screen(b), (QStringList{"PS=CTRLX", "TEXT=caf\u00e9", "", "RT1=" + QString(61, u'r'), "rrrrrrrrr"}));
        b.SetEscaped(true);
        QCOMPARE(
            screen(b),
            (QStringList{"PS=CTRL\\x01\\x02X", "TEXT=caf\\xE9", "\\nRT1=" + QString(59, u'r'), QString(11, u'r')}));
        QCOMPARE(b.RowTime(0), 1000);
        QCOMPARE(b.RowTime(1), 1000);
        QCOMPARE(b.RowTime(2), 2000);
        QVERIFY(b.RowContinues(3));
        QCOMPARE(b.RowTime(3), 2000);
        // New lines follow the view.
        writeLines(b, {"\x1b[0m"}, 3000);
        QCOMPARE(screen(b).last(), QStringLiteral("\\x1B[0m"));
        b.SetEscaped(false);
        QCOMPARE(screen(b).last(), QStringLiteral("[0m"));
        QCOMPARE(allRows(b).mid(0, 5), plain.mid(0, 5));
        QCOMPARE(b.RowTime(b.RowCount() - b.ScreenRows + 5), 3000);
    }

    // Each row carries the time of the write that began its text; a row
    // that a long line fills up is continued on the next.
    void rowsKeepTheirTimes()
    {
        TTerminalBuffer b;
        writeLines(b, {"first"}, 1000);
        writeLines(b, {QByteArray(65 + 10, 'x')}, 2000);
        b.Write("", 2500);
        writeLines(b, {"", "\nafter an empty one"}, 3000);
        QCOMPARE(b.RowTime(0), 1000);
        QCOMPARE(b.RowTime(1), 2000);
        QVERIFY(!b.RowContinues(1));
        QVERIFY(b.RowContinues(2));
        QCOMPARE(b.RowTime(2), 2000);
        QCOMPARE(b.RowTime(3), 0); // no text
        QCOMPARE(b.RowTime(4), 0);
        QCOMPARE(b.RowTime(5), 3000);
        QCOMPARE(b.RowTime(6), 0); // the cursor's row, empty
    }

    // The scroll-back holds as many rows as asked, within its bounds, and
    // never more: the oldest go first.
    void scrollBackLimit_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("held");
        QTest::newRow("default") << int(TTerminalBuffer::DefaultCapacity) << 200;
        QTest::newRow("the screen alone") << 17 << 17;
        QTest::newRow("below the screen") << 3 << 17;
        QTest::newRow("a thousand") << 1000 << 1000;
        QTest::newRow("a hundred thousand") << 100000 << 100000;
        QTest::newRow("beyond the bound") << 5000000 << 100000;
    }
    void scrollBackLimit()
    {
        QFETCH(int, asked);
        QFETCH(int, held);
        TTerminalBuffer b(asked);
        QCOMPARE(b.Capacity(), held);
        const int lines = held + 50;
        for (int i = 0; i < lines; ++i)
            b.Write("line " + QByteArray::number(i) + "\r\n");
        QCOMPARE(b.RowCount(), held);
        // The cursor's empty row is the last; the oldest kept comes first.
        QCOMPARE(b.Row(0).toByteArray().trimmed(), "line " + QByteArray::number(lines - held + 1));
        QCOMPARE(b.Row(held - 2).toByteArray().trimmed(), "line " + QByteArray::number(lines - 1));
        QCOMPARE(b.FirstRowNumber(), lines - held + 1);
    }

    // A new length draws the rows anew: the newest stay, a longer one keeps
    // everything held, a shorter one what fits.
    void newScrollBackKeepsTheNewestRows()
    {
        TTerminalBuffer b;
        for (int i = 0; i < 150; ++i)
            writeLines(b, {"line " + QByteArray::number(i)}, 1000 + i);
        const QStringList before = allRows(b);
        b.SetCapacity(1000);
        QCOMPARE(b.Capacity(), 1000);
        QCOMPARE(allRows(b), before);
        QCOMPARE(b.RowTime(0), 1000);
        b.SetCapacity(40);
        QCOMPARE(b.RowCount(), 40);
        QCOMPARE(allRows(b), before.mid(before.size() - 40));
        QCOMPARE(b.RowTime(0), 1000 + 150 - 39);
        // Lines go on as before.
        writeLines(b, {"next"});
        QCOMPARE(b.ScreenRow(15).toByteArray().trimmed(), QByteArray("next"));
    }

    // A view drawn anew from bytes that began in the middle of a row starts
    // at the next row, whole.
    void redrawAfterTheLogOverflowed()
    {
        TTerminalBuffer b(17);
        for (int i = 0; i < 500; ++i)
            writeLines(b, {QByteArray(60, char('a' + i % 26)) + QByteArray::number(i)});
        b.SetEscaped(true);
        const QStringList rows = screen(b);
        QCOMPARE(rows.size(), 16);
        QCOMPARE(rows.last(), QString(60, QChar(u'a' + 499 % 26)) + "499");
        const QRegularExpression wholeLine(QStringLiteral("^(.)\\1{59}\\d+$"));
        for (const QString& row : rows)
            QVERIFY2(wholeLine.match(row).hasMatch(), qPrintable(row));
    }

    void clearEmptiesTheRowsAndWhatTheyWereDrawnFrom()
    {
        TTerminalBuffer b;
        writeLines(b, {"before"});
        b.Clear();
        writeLines(b, {"after"});
        b.SetEscaped(true);
        QCOMPARE(screen(b), QStringList{"after"});
    }

    // The text of a selection: one line for each received line, whatever
    // rows it fills; blanks at the end of a line cut.
    void selectedText_data()
    {
        QTest::addColumn<TTerminalRange>("range");
        QTest::addColumn<bool>("times");
        QTest::addColumn<QString>("text");
        // Rows: 0 "PS=RADIO 7", 1 TEXT= + 60 t, 2 ttttt, 3 "", 4 "last"
        const QString t65 = "TEXT=" + QString(60, u't');
        QTest::newRow("one row") << TTerminalRange{{0, 0}, {0, 65}} << false << QStringLiteral("PS=RADIO 7");
        QTest::newRow("part of a row") << TTerminalRange{{0, 3}, {0, 8}} << false << QStringLiteral("RADIO");
        QTest::newRow("a wrapped line is one line")
            << TTerminalRange{{0, 0}, {2, 65}} << false << "PS=RADIO 7\n" + t65 + "ttttt";
        QTest::newRow("into a continued row") << TTerminalRange{{1, 60}, {2, 2}} << false << QStringLiteral("ttttttt");
        QTest::newRow("an empty line stays")
            << TTerminalRange{{2, 0}, {4, 4}} << false << QStringLiteral("ttttt\n\nlast");
        QTest::newRow("beyond the rows held")
            << TTerminalRange{{-5, 0}, {99, 0}} << false << "PS=RADIO 7\n" + t65 + "ttttt\n\nlast\n";
        QTest::newRow("empty") << TTerminalRange{{1, 4}, {1, 4}} << false << QString();
        QTest::newRow("times in front of each line")
            << TTerminalRange{{0, 0}, {4, 4}} << true
            << TerminalText::TimeText(1000) + " PS=RADIO 7\n" + TerminalText::TimeText(2000) + " " + t65 + "ttttt\n" +
                QString(13, u' ').trimmed() + "\n" + TerminalText::TimeText(3000) + " last";
        QTest::newRow("no time for a line begun before the selection")
            << TTerminalRange{{0, 3}, {1, 4}} << true << "RADIO 7\n" + TerminalText::TimeText(2000) + " TEXT";
    }
    void selectedText()
    {
        QFETCH(TTerminalRange, range);
        QFETCH(bool, times);
        QFETCH(QString, text);
        TTerminalBuffer b;
        writeLines(b, {"PS=RADIO 7"}, 1000);
        writeLines(b, {"TEXT=" + QByteArray(65, 't')}, 2000);
        writeLines(b, {"", "last"}, 3000);
        QCOMPARE(TerminalText::Selected(b, range, times), text);
    }

    void selectionFollowsItsRowsAsTheyScroll()
    {
        TTerminalBuffer b(20);
        for (int i = 0; i < 10; ++i)
            writeLines(b, {"line " + QByteArray::number(i)});
        const TTerminalRange line5{{5, 0}, {5, 65}};
        QCOMPARE(TerminalText::Selected(b, line5, false), QStringLiteral("line 5"));
        for (int i = 10; i < 23; ++i)
            writeLines(b, {"line " + QByteArray::number(i)});
        QCOMPARE(TerminalText::Selected(b, line5, false), QStringLiteral("line 5"));
        writeLines(b, {"line 23", "line 24"}); // line 5 has gone: nothing is left of it
        QCOMPARE(TerminalText::Selected(b, line5, false), QString());
        QCOMPARE(TerminalText::Selected(b, TerminalText::Whole(b), false).section(u'\n', 0, 0), "line 6");
    }

    // Find: case-insensitive, forward from after the place given or back
    // from before it, round the end once; a line that fills several rows is
    // searched as one.
    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<TTerminalPoint>("from");
        QTest::addColumn<bool>("backwards");
        QTest::addColumn<TTerminalRange>("found"); // Begin.Row -1: nothing
        // Rows: 0 "PS=RADIO 7", 1 "TEXT=" 60 a, 2 "aaaaaRADIOz", 3 "ps=second"
        QTest::newRow("backwards from the end")
            << "ps=" << TTerminalPoint{4, 0} << true << TTerminalRange{{3, 0}, {3, 3}};
        QTest::newRow("backwards from a match")
            << "ps=" << TTerminalPoint{3, 0} << true << TTerminalRange{{0, 0}, {0, 3}};
        QTest::newRow("backwards round the top")
            << "ps=" << TTerminalPoint{0, 0} << true << TTerminalRange{{3, 0}, {3, 3}};
        QTest::newRow("forward from the top")
            << "radio" << TTerminalPoint{0, -1} << false << TTerminalRange{{0, 3}, {0, 8}};
        QTest::newRow("forward from a match")
            << "radio" << TTerminalPoint{0, 3} << false << TTerminalRange{{2, 5}, {2, 10}};
        QTest::newRow("forward round the end")
            << "radio" << TTerminalPoint{2, 5} << false << TTerminalRange{{0, 3}, {0, 8}};
        QTest::newRow("in a continued row")
            << "aaARAD" << TTerminalPoint{0, -1} << false << TTerminalRange{{2, 2}, {2, 8}};
        QTest::newRow("a match that begins on the row before")
            << "aaaaaaaR" << TTerminalPoint{0, -1} << false << TTerminalRange{{1, 63}, {2, 6}};
        QTest::newRow("nowhere") << "tv" << TTerminalPoint{0, 0} << false << TTerminalRange{{-1, 0}, {-1, 0}};
        QTest::newRow("empty text") << "" << TTerminalPoint{0, 0} << false << TTerminalRange{{-1, 0}, {-1, 0}};
        QTest::newRow("the only match, from itself")
            << "second" << TTerminalPoint{3, 3} << true << TTerminalRange{{3, 3}, {3, 9}};
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(TTerminalPoint, from);
        QFETCH(bool, backwards);
        QFETCH(TTerminalRange, found);
        TTerminalBuffer b;
        writeLines(b, {"PS=RADIO 7", "TEXT=" + QByteArray(65, 'a') + "RADIOz", "ps=second"});
        const std::optional<TTerminalRange> got = TerminalText::Find(b, text, from, backwards);
        if (found.Begin.Row < 0)
            QVERIFY(!got);
        else
            QCOMPARE(got.value_or(TTerminalRange{{-1, 0}, {-1, 0}}), found);
    }

    void cp1252()
    {
        QCOMPARE(Cp1252::ToUnicode("\x80\x8a\x9f\xc4\xe9 A"), QStringLiteral("\u20ac\u0160\u0178\u00c4\u00e9 A"));
        QByteArray all(256, Qt::Uninitialized);
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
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
        QCOMPARE(bar->maximum(), 0);
        QCoreApplication::processEvents();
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
        QVERIFY2(inkRight > 2 + (TTerminalBuffer::Columns - 1) * 8, qPrintable(QString::number(inkRight)));
        QVERIFY2(inkRight < 2 + TTerminalBuffer::Columns * 8, qPrintable(QString::number(inkRight)));
    }
};

QTEST_MAIN(TestTerminal)
#include "test_terminal.moc"
