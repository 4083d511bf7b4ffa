// Group lines as logging decoders write them, read exactly as documented,
// and a stream cut into lines at LF, CR LF or CR.
#include "rds/GroupLine.h"

#include <QtTest>

#include <vector>

namespace {

using TKind = TGroupLine::TKind;

// A group with the blocks marked received in mask (bit n: block n).
TRdsGroup group(quint16 a, quint16 b, quint16 c, quint16 d, quint8 received)
{
    TRdsGroup g{{a, b, c, d}, received};
    for (int block = 0; block < 4; ++block)
        if (!(received & (1u << block)))
            g.Blocks[size_t(block)] = 0;
    return g;
}

std::vector<QByteArray> split(TGroupLineSplitter& splitter, const QByteArray& bytes)
{
    std::vector<QByteArray> lines;
    splitter.Feed(bytes.constData(), bytes.size(), [&](QByteArrayView line) { lines.push_back(line.toByteArray()); });
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(TRdsGroup)

class TestGroupLine : public QObject {
    Q_OBJECT
private slots:
    void readsAGroup_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<TRdsGroup>("expected");
        const TRdsGroup all = MakeGroup(0x3201, 0x0408, 0xE20D, 0x2020);
        QTest::newRow("blanks between") << QByteArray("3201 0408 E20D 2020") << all;
        QTest::newRow("no blanks") << QByteArray("32010408E20D2020") << all;
        QTest::newRow("small letters") << QByteArray("3201 0408 e20d 2020") << all;
        QTest::newRow("tabs, runs of blanks, a CR") << QByteArray("  3201\t0408   E20D 2020\r") << all;
        QTest::newRow("some blanks") << QByteArray("3201 0408E20D2020") << all;
        QTest::newRow("RDS Spy's time stamp after it")
            << QByteArray("3201 0408 E20D 2020 @2020/02/25 18:16:53.01") << all;
        QTest::newRow("anything after the fourth block") << QByteArray("32010408E20D2020FFFF junk") << all;
        QTest::newRow("block B in error") << QByteArray("3201 ---- E20D 2020") << group(0x3201, 0, 0xE20D, 0x2020, 0xD);
        QTest::newRow("all in error") << QByteArray("---- ---- ---- ----") << group(0, 0, 0, 0, 0);
        QTest::newRow("a dash among digits")
            << QByteArray("3-01 0408 E20D 2020") << group(0, 0x0408, 0xE20D, 0x2020, 0xE);
        QTest::newRow("cut short after B's second digit") << QByteArray("3201 04") << group(0x3201, 0, 0, 0, 0x1);
        QTest::newRow("cut short after block B") << QByteArray("3201 0408") << group(0x3201, 0x0408, 0, 0, 0x3);
        QTest::newRow("a short block between blanks")
            << QByteArray("3201 04 E20D 2020") << group(0x3201, 0, 0xE20D, 0x2020, 0xD);
        QTest::newRow("block D one digit short")
            << QByteArray("32010408E20D202") << group(0x3201, 0x0408, 0xE20D, 0, 0x7);
        QTest::newRow("four digits alone") << QByteArray("dead") << group(0xDEAD, 0, 0, 0, 0x1);
    }
    void readsAGroup()
    {
        QFETCH(QByteArray, line);
        QFETCH(TRdsGroup, expected);
        const TGroupLine read = ReadGroupLine(line);
        QCOMPARE(read.Kind, TKind::Group);
        QCOMPARE(read.Group, expected);
    }

    void readsNoGroup_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blanks") << QByteArray(" \t \r");
        QTest::newRow("a title line") << QByteArray("<hex data>");
        QTest::newRow("RDS Spy's header") << QByteArray("<recorder=\"RDS Spy\" date=\"2020-02-25\" time=\"18-16-56\">");
        QTest::newRow("a comment") << QByteArray("# morning, 98.5 MHz");
        QTest::newRow("words that start with hex") << QByteArray("Beef cake");
        QTest::newRow("text in block C") << QByteArray("3201 0408 xyz 2020");
        QTest::newRow("a fifth hex digit glued to a letter") << QByteArray("3201 04g8 E20D 2020");
        QTest::newRow("a NUL in a block") << QByteArray("3201 04\0"
                                                        "8 E20D 2020",
                                                        19);
        QTest::newRow("stream 4 is no RDS2 stream") << QByteArray("#S4 2000 152B 7F02 2922");
        QTest::newRow("an encoder command") << QByteArray("PS=RADIO 7");
    }
    void readsNoGroup()
    {
        QFETCH(QByteArray, line);
        QCOMPARE(ReadGroupLine(line).Kind, TKind::NoGroup);
    }

    void recognisesRds2DataStreams_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("stream");
        QTest::newRow("stream 1") << QByteArray("#S1 ---- ---- 0000 00AD") << 1;
        QTest::newRow("stream 2") << QByteArray("#S2 2000 1642 1A70 B7B5") << 2;
        QTest::newRow("stream 3, blank first") << QByteArray("  #S3 2080 0845 0000 00ED") << 3;
        QTest::newRow("the mark alone") << QByteArray("#S1") << 1;
    }
    void recognisesRds2DataStreams()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, stream);
        const TGroupLine read = ReadGroupLine(line);
        QCOMPARE(read.Kind, TKind::DataStream);
        QCOMPARE(read.Stream, stream);
    }

    void writesWhatItReads_data()
    {
        QTest::addColumn<TRdsGroup>("group");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("all received") << MakeGroup(0x3201, 0x0408, 0xE20D, 0x2020) << QByteArray("3201 0408 E20D 2020");
        QTest::newRow("small values, upper case")
            << MakeGroup(0x0000, 0x000A, 0xabcd, 0xFFFF) << QByteArray("0000 000A ABCD FFFF");
        QTest::newRow("blocks in error") << group(0xF211, 0, 0x1F25, 0, 0x5) << QByteArray("F211 ---- 1F25 ----");
    }
    void writesWhatItReads()
    {
        QFETCH(TRdsGroup, group);
        QFETCH(QByteArray, line);
        QCOMPARE(FormatGroupLine(group), line);
        const TGroupLine back = ReadGroupLine(line);
        QCOMPARE(back.Kind, TKind::Group);
        QCOMPARE(back.Group, group);
    }

    void splitsAtEveryKindOfLineEnd_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("LF") << QByteArray("a\nb\n") << QList<QByteArray>{"a", "b"};
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QList<QByteArray>{"a", "b"};
        QTest::newRow("CR") << QByteArray("a\rb\r") << QList<QByteArray>{"a", "b"};
        QTest::newRow("mixed") << QByteArray("a\rb\nc\r\nd\n") << QList<QByteArray>{"a", "b", "c", "d"};
        QTest::newRow("empty lines") << QByteArray("\n\r\n\ra\n") << QList<QByteArray>{"", "", "", "a"};
        QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb\r") << QList<QByteArray>{"a", "", "b"};
        QTest::newRow("no end yet") << QByteArray("a\nb") << QList<QByteArray>{"a"};
        QTest::newRow("other bytes kept")
            << QByteArray("\t\0\xff\n", 4) << QList<QByteArray>{QByteArray("\t\0\xff", 3)};
    }
    // Cut anywhere, the chunks give the same lines as the whole stream: a
    // CR at the end of one chunk and its LF at the start of the next are
    // one line end, also with an empty read between them.
    void splitsAtEveryKindOfLineEnd()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QList<QByteArray>, lines);
        for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
            TGroupLineSplitter splitter;
            std::vector<QByteArray> got = split(splitter, stream.left(cut));
            QVERIFY(split(splitter, QByteArray()).empty());
            for (const QByteArray& line : split(splitter, stream.mid(cut)))
                got.push_back(line);
            QCOMPARE(QList<QByteArray>(got.begin(), got.end()), lines);
        }
    }

    void boundsALongLine()
    {
        TGroupLineSplitter splitter;
        const QByteArray head(TGroupLineSplitter::kMaxLineBytes, 'x');
        // A stream without line ends holds no more than the bound...
        for (int i = 0; i < 100; ++i)
            QVERIFY(split(splitter, QByteArray(4096, i == 0 ? 'x' : 'y')).empty());
        QCOMPARE(splitter.Pending(), TGroupLineSplitter::kMaxLineBytes);
        // ...and the line, when it ends, is its first bytes.
        QCOMPARE(split(splitter, "z\n3201 0408 E20D 2020\n"), (std::vector<QByteArray>{head, "3201 0408 E20D 2020"}));
        QCOMPARE(split(splitter, QByteArray(5000, 'q') + "\n").front(),
                 QByteArray(TGroupLineSplitter::kMaxLineBytes, 'q'));
    }

    void resetDropsTheUnfinishedLine()
    {
        TGroupLineSplitter splitter;
        QVERIFY(split(splitter, "3201 04\r").size() == 1);
        QVERIFY(split(splitter, "half a line").empty());
        splitter.Reset();
        QCOMPARE(splitter.Pending(), 0);
        // What comes next begins a line of its own.
        QCOMPARE(split(splitter, "\nnext\n"), (std::vector<QByteArray>{"", "next"}));
    }
};

QTEST_GUILESS_MAIN(TestGroupLine)
#include "test_groupline.moc"
