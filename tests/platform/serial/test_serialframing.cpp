// The pure parts of the serial layer: line framing and marked-input decoding.
#include "platform/serial/device/SerialMarkedInput.h"
#include "platform/serial/device/SerialTermios.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/SerialLineFramer.h"

#include <QtTest>

using Lines = QList<QByteArray>;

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
        QTest::newRow("split anywhere") << QList<QByteArray>{"PS H", "EL", "LO\rRT x", "y\r", "z"}
                                        << Lines{"PS HELLO", "RT xy"} << QByteArray("z");
        QTest::newRow("CR LF sender keeps LF at the start")
            << QList<QByteArray>{"one\r\ntwo\r\nthree\r\n"} << Lines{"one", "\ntwo", "\nthree"} << QByteArray("\n");
        QTest::newRow("A CR CR gives an empty line") << QList<QByteArray>{"A\r\r"} << Lines{"A", ""} << QByteArray();
        QTest::newRow("CR alone") << QList<QByteArray>{"\r", "\r"} << Lines{"", ""} << QByteArray();
        QTest::newRow("NUL bytes kept") << QList<QByteArray>{QByteArray("a\0b", 3), QByteArray("\0\r", 2)}
                                        << Lines{QByteArray("a\0b\0", 4)} << QByteArray();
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
            framer.Feed(c.constData(), c.size(), [&](QByteArray&& l) {
                got.append(l);
                return true;
            });
        QCOMPARE(got, lines);
        QCOMPARE(framer.PendingSize(), pending.size());
    }

    void longLineArrivesWhole()
    {
        // Well past any fixed buffer, fed in odd pieces.
        QByteArray line(70000, 'x');
        for (int i = 0; i < line.size(); i += 97)
            line[i] = char('a' + i % 26);
        const QByteArray stream = line + '\r';
        TSerialLineFramer framer;
        Lines got;
        for (qsizetype at = 0; at < stream.size(); at += 4093)
            framer.Feed(stream.constData() + at, std::min<qsizetype>(4093, stream.size() - at), [&](QByteArray&& l) {
                got.append(l);
                return true;
            });
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first(), line);
    }

    void resetDropsThePartialLine()
    {
        TSerialLineFramer framer;
        Lines got;
        auto keep = [&](QByteArray&& l) {
            got.append(l);
            return true;
        };
        framer.Feed("stale", 5, keep);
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
            return false;
        });
        QCOMPARE(got, Lines{"a"});
    }

    void decodesMarkedInput_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("breaks");
        QTest::addColumn<int>("errors");

        QTest::newRow("plain") << QList<QByteArray>{"hello\r"} << QByteArray("hello\r") << 0 << 0;
        QTest::newRow("escaped FF") << QList<QByteArray>{"a\xff\xff"
                                                         "b"}
                                    << QByteArray("a\xff"
                                                  "b")
                                    << 0 << 0;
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

    void composesTermios_data()
    {
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<bool>("rtsCts");
        QTest::addColumn<uint>("format");
        QTest::newRow("8N1") << int(pNone) << 8 << 1 << false << uint(CS8);
        QTest::newRow("7O2") << int(pOdd) << 7 << 2 << false << uint(CS7 | PARENB | PARODD | CSTOPB);
        QTest::newRow("6E1 RTS/CTS") << int(pEven) << 6 << 1 << true << uint(CS6 | PARENB | CRTSCTS);
        QTest::newRow("5M1") << int(pMark) << 5 << 1 << false << uint(CS5 | PARENB | PARODD | CMSPAR);
        QTest::newRow("8S2") << int(pSpace) << 8 << 2 << false << uint(CS8 | PARENB | CMSPAR | CSTOPB);
    }
    void composesTermios()
    {
        QFETCH(int, parity);
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        QFETCH(bool, rtsCts);
        QFETCH(uint, format);
        TPortConfig c;
        c.Parity = TParity(parity);
        c.DataBits = uint16_t(dataBits);
        c.StopBits = uint16_t(stopBits);
        c.HWFlowOptions = rtsCts ? kRtsCtsPair : 0;
        c.SWFlowOptions = swfReceive;
        c.XOnChar = 1;
        c.XOffChar = 2;
        termios t{};
        t.c_iflag = ICRNL | IXANY;
        t.c_lflag = ICANON | ECHO;
        QCOMPARE(ComposeTermios(t, c, false), QString());
        QCOMPARE(uint(t.c_cflag & (kFormatBits | CRTSCTS)), format);
        QVERIFY(t.c_cflag & CLOCAL);
        QCOMPARE(uint(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | PARMRK)), uint(IXOFF));
        QCOMPARE(t.c_lflag & (ICANON | ECHO), tcflag_t(0));
        QCOMPARE(int(t.c_cc[VSTART]), 1);
        QCOMPARE(int(t.c_cc[VSTOP]), 2);
        QCOMPARE(int(t.c_cc[VMIN]), 1);
        // Without driver counters the line marks errors for the reader.
        QCOMPARE(ComposeTermios(t, c, true), QString());
        QCOMPARE(uint(t.c_iflag & (PARMRK | INPCK | IGNBRK)), uint(PARMRK | INPCK));
    }

    void refusesWhatNoLineCanDo_data()
    {
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("parity");
        QTest::newRow("9 data bits") << 9 << 1 << 0;
        QTest::newRow("4 data bits") << 4 << 1 << 0;
        QTest::newRow("3 stop bits") << 8 << 3 << 0;
        QTest::newRow("parity 5") << 8 << 1 << 5;
    }
    void refusesWhatNoLineCanDo()
    {
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        QFETCH(int, parity);
        TPortConfig c;
        c.DataBits = uint16_t(dataBits);
        c.StopBits = uint16_t(stopBits);
        c.Parity = TParity(parity);
        termios t{};
        QVERIFY(!ComposeTermios(t, c, false).isEmpty());
    }

    void standardSpeeds()
    {
        QCOMPARE(StandardSpeed(9600), std::optional<speed_t>(B9600));
        QCOMPARE(StandardSpeed(115200), std::optional<speed_t>(B115200));
        QVERIFY(!StandardSpeed(250000)); // set through termios2
        QVERIFY(!StandardSpeed(14400));
    }
};

QTEST_APPLESS_MAIN(TestSerialFraming)
#include "test_serialframing.moc"
