// The pure parts of the serial layer: line framing and marked-input decoding.
#include "platform/SerialLineFramer.h"
#include "platform/SerialMarkedInput.h"

#include <QtTest>

using Lines = QList<QByteArray>;

// Row 13 feeds each chunk to one framer in order, then compares the lines handed out and the count
// of bytes still held; only the held size is checked, not its bytes. In "split anywhere" the
// chunks join to "PS HELLO\rRT xy\rz": two CRs give two lines and "z" stays held, so the pending
// size is 1.
class TestSerialFraming : public QObject {
    Q_OBJECT
private slots:
    void framesLinesAtCr_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<Lines>("lines");
        QTest::addColumn<QByteArray>("pending");

        QTest::newRow("one line") << QList<QByteArray>{"PS HELLO\r"} << Lines{"PS HELLO"} << QByteArray();
        QTest::newRow("lines in one chunk")
            << QList<QByteArray>{"a\rbb\rccc\r"} << Lines{"a", "bb", "ccc"} << QByteArray();
        QTest::newRow("split anywhere")
            << QList<QByteArray>{"PS H", "EL", "LO\rRT x", "y\r", "z"} << Lines{"PS HELLO", "RT xy"} << QByteArray("z");
        // Only CR ends a line, so the LF after each CR opens the next line; the last LF waits for
        // a CR of its own and leaves 1 byte pending.
        QTest::newRow("CR LF sender keeps LF at the start")
            << QList<QByteArray>{"one\r\ntwo\r\nthree\r\n"} << Lines{"one", "\ntwo", "\nthree"} << QByteArray("\n");
        QTest::newRow("A CR CR gives an empty line") << QList<QByteArray>{"A\r\r"} << Lines{"A", ""} << QByteArray();
        QTest::newRow("CR alone") << QList<QByteArray>{"\r", "\r"} << Lines{"", ""} << QByteArray();
        // The sized QByteArray constructors keep the NULs that a plain literal would end at; the
        // line must come out as all 4 bytes, across both chunks.
        QTest::newRow("NUL bytes kept")
            << QList<QByteArray>{QByteArray("a\0b", 3), QByteArray("\0\r", 2)} << Lines{QByteArray("a\0b\0", 4)}
            << QByteArray();
        QTest::newRow("no CR yet") << QList<QByteArray>{"abc", "def"} << Lines{} << QByteArray("abcdef");
        QTest::newRow("any byte but CR") << QList<QByteArray>{"\xff\x80\x0a\x0b\r"} << Lines{"\xff\x80\x0a\x0b"}
                                         << QByteArray();
    }
    void framesLinesAtCr()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(Lines, lines);
        QFETCH(QByteArray, pending);
        TSerialLineFramer framer;
        Lines got;
        for (const QByteArray& c : chunks)
            framer.Feed(c.constData(), c.size(), [&](QByteArray&& l) { got.append(l); return true; });
        QCOMPARE(got, lines);
        QCOMPARE(framer.PendingSize(), pending.size());
    }

    void longLineArrivesWhole()
    {
        // Well past any fixed buffer, fed in odd pieces.
        QByteArray line(70000, 'x');
        // A letter every 97 bytes makes a dropped, doubled or reordered piece show in the
        // comparison. Fed 4093 bytes at a time, the 70001-byte stream takes 17 full pieces and a
        // last one of 420.
        for (int i = 0; i < line.size(); i += 97)
            line[i] = char('a' + i % 26);
        const QByteArray stream = line + '\r';
        TSerialLineFramer framer;
        Lines got;
        for (qsizetype at = 0; at < stream.size(); at += 4093)
            framer.Feed(stream.constData() + at, std::min<qsizetype>(4093, stream.size() - at),
                        [&](QByteArray&& l) { got.append(l); return true; });
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first(), line);
    }

    void resetDropsThePartialLine()
    {
        TSerialLineFramer framer;
        Lines got;
        auto keep = [&](QByteArray&& l) { got.append(l); return true; };
        framer.Feed("stale", 5, keep);
        // Reset must discard the held "stale", or the next line would come out as "stalefresh".
        framer.Reset();
        framer.Feed("fresh\r", 6, keep);
        QCOMPARE(got, Lines{"fresh"});
    }

    void receiverCanStopTheChunk()
    {
        TSerialLineFramer framer;
        Lines got;
        const QByteArray chunk = "a\rb\rc\r";
        framer.Feed(chunk.constData(), chunk.size(), [&](QByteArray&& l) {
            got.append(l);
            // Returning false stops the chunk, so "b" and "c" are not handed out during this Feed
            // even though their CRs are already in it.
            return false;
        });
        QCOMPARE(got, Lines{"a"});
    }

    // Rows for the marked-input decoder. FF FF gives one literal FF. FF 00 00 is a break: it
    // yields no bytes and is counted. FF 00 followed by any other byte is an error: it is counted
    // and that byte is kept. In "mark split over chunks", FF|00|Q is an error that keeps Q, then
    // FF|FF gives FF, so the output is "xQ\xff".
    void decodesMarkedInput_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("breaks");
        QTest::addColumn<int>("errors");

        QTest::newRow("plain") << QList<QByteArray>{"hello\r"} << QByteArray("hello\r") << 0 << 0;
        // The literal is split after the escapes so that 'b' is not read as another hex digit of
        // "\xff".
        QTest::newRow("escaped FF") << QList<QByteArray>{"a\xff\xff" "b"} << QByteArray("a\xff" "b") << 0 << 0;
        QTest::newRow("break") << QList<QByteArray>{QByteArray("a\xff\0\0b", 5)} << QByteArray("ab") << 1 << 0;
        QTest::newRow("error keeps the character")
            << QList<QByteArray>{QByteArray("a\xff\0Zb", 5)} << QByteArray("aZb") << 0 << 1;
        QTest::newRow("mark split over chunks")
            << QList<QByteArray>{"x\xff", QByteArray("\0", 1), "Q", "\xff", "\xff"} << QByteArray("xQ\xff") << 0 << 1;
        QTest::newRow("break split over chunks")
            << QList<QByteArray>{"\xff", QByteArray("\0", 1), QByteArray("\0", 1), "y"} << QByteArray("y") << 1 << 0;
    }
    void decodesMarkedInput()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QByteArray, data);
        QFETCH(int, breaks);
        QFETCH(int, errors);
        TSerialMarkedInput decoder;
        QByteArray got;
        for (const QByteArray& c : chunks)
            got += decoder.Decode(c.constData(), c.size());
        QCOMPARE(got, data);
        QCOMPARE(int(decoder.Breaks()), breaks);
        QCOMPARE(int(decoder.Errors()), errors);
    }
};

QTEST_APPLESS_MAIN(TestSerialFraming)
#include "test_serialframing.moc"
