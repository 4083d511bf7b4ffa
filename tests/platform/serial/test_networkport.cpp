// Network ports: the Devices entry, one sender's lines, and the port with
// its framer and lamps on real sockets on the loopback interface.
#include "support/AsNobody.h"
#include "support/NetTestKit.h"
#include "support/SerialTestKit.h"

#include "platform/base/Errors.h"
#include "platform/serial/net/NetworkDevice.h"
#include "platform/serial/net/NetworkEntry.h"
#include "platform/serial/net/NoticeRate.h"
#include "platform/serial/net/SenderLines.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/ApdDataPacket.h"
#include "platform/serial/port/SerialDevices.h"
#include "platform/serial/ui/ApdStatusLight.h"
#include "platform/serial/ui/ComSelectForm.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QtTest>

#include <grp.h>
#include <memory>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
constexpr int kPort = 45;

// Port 45 mapped to a network entry, with a framer that records its lines.
struct TNetRig {
    TSerialTestSetup setup;
    TApdComPort port;
    TApdDataPacket framer;
    QList<QByteArray> lines;
    uint16_t number = 0;

    // protocol "tcp" or "udp"; the entry listens on a free port of address.
    explicit TNetRig(const char* protocol = "tcp", const char* address = "127.0.0.1")
    {
        const bool tcp = qstrcmp(protocol, "tcp") == 0;
        number = Net::FreePort(tcp ? SOCK_STREAM : SOCK_DGRAM, address);
        const QString host = QString::fromLatin1(address);
        setup.Map(kPort,
                  QStringLiteral("%1:%2:%3")
                      .arg(QLatin1StringView(protocol), host.contains(u':') ? u'[' + host + u']' : host)
                      .arg(number));
        port.SetComNumber(kPort);
        framer.SetComPort(&port);
        QObject::connect(&framer, &TApdDataPacket::StringPacket,
                         [this](TApdDataPacket*, const QByteArray& d) { lines.append(d); });
    }
    void Open()
    {
        const QString error = OpenError(port);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
};

// Opens a network port's device in a child process that runs as nobody
// (as the user it is, when not root); returns the message the opening
// failed with, or "opened".
QString openAsNobody(const QString& value)
{
    return SayAsNobody([&] { OpenNetworkDevice(value, QStringLiteral("COM45 (%1)").arg(value)); });
}

QList<QByteArray> programLines(Net::TStderrCapture& capture)
{
    QList<QByteArray> ours;
    for (const QByteArray& line : capture.Lines())
        if (line.startsWith("dialmira: "))
            ours << line;
    return ours;
}
} // namespace

class TestNetworkPort : public QObject {
    Q_OBJECT
private slots:

    // ---- the Devices entry

    void networkEntriesAreTold_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("network");
        QTest::newRow("tty") << "/dev/ttyUSB0" << false;
        QTest::newRow("by-path with colons") << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0" << false;
        QTest::newRow("virtual") << "virtual:/tmp/rds" << false;
        QTest::newRow("VIRTUAL") << "VIRTUAL:/tmp/rds" << false;
        QTest::newRow("relative name") << "ttyUSB0" << false;
        QTest::newRow("no scheme") << ":4001" << false;
        QTest::newRow("tcp") << "tcp:4001" << true;
        QTest::newRow("UDP") << "UDP:127.0.0.1:4002" << true;
        QTest::newRow("unknown scheme") << "sctp:4001" << true;
    }
    void networkEntriesAreTold()
    {
        QFETCH(QString, value);
        QFETCH(bool, network);
        QCOMPARE(IsNetworkEntry(value), network);
    }

    void entriesParse_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("described"); // empty when malformed
        QTest::addColumn<QString>("error");     // a part of the reason
        QTest::newRow("port alone: loopback") << "tcp:4001"
                                              << "tcp 127.0.0.1:4001"
                                              << "";
        QTest::newRow("address and port") << "tcp:127.0.0.1:4001"
                                          << "tcp 127.0.0.1:4001"
                                          << "";
        QTest::newRow("udp, capitals") << "UDP:127.0.0.1:4002"
                                       << "udp 127.0.0.1:4002"
                                       << "";
        QTest::newRow("all addresses, when written") << "udp:0.0.0.0:5000"
                                                     << "udp 0.0.0.0:5000"
                                                     << "";
        QTest::newRow("a LAN address") << "tcp:192.168.1.20:4001"
                                       << "tcp 192.168.1.20:4001"
                                       << "";
        QTest::newRow("IPv6 loopback") << "tcp:[::1]:4001"
                                       << "tcp [::1]:4001"
                                       << "";
        QTest::newRow("IPv6 any") << "udp:[::]:65535"
                                  << "udp [::]:65535"
                                  << "";
        QTest::newRow("port 0") << "tcp:0"
                                << ""
                                << "0 is not a port number (1 to 65535)";
        QTest::newRow("port too big") << "tcp:127.0.0.1:65536"
                                      << ""
                                      << "65536 is not a port number";
        QTest::newRow("port far too big") << "tcp:99999999999999999999"
                                          << ""
                                          << "is not a port number";
        QTest::newRow("port not a number") << "udp:127.0.0.1:rds"
                                           << ""
                                           << "\"rds\" is not a port number";
        QTest::newRow("nothing after the scheme") << "tcp:"
                                                  << ""
                                                  << "the port number is missing";
        QTest::newRow("address without port") << "tcp:127.0.0.1"
                                              << ""
                                              << "the port number is missing";
        QTest::newRow("colon without port") << "tcp:127.0.0.1:"
                                            << ""
                                            << "the port number is missing";
        QTest::newRow("empty address") << "tcp::4001"
                                       << ""
                                       << "the address before the port number is missing";
        QTest::newRow("host name") << "tcp:localhost:4001"
                                   << ""
                                   << "\"localhost\" is not an IP address";
        QTest::newRow("not quite an address") << "tcp:127.0.0:4001"
                                              << ""
                                              << "\"127.0.0\" is not an IP address";
        QTest::newRow("IPv6 without brackets") << "tcp:::1:4001"
                                               << ""
                                               << "an IPv6 address goes in brackets";
        QTest::newRow("IPv6 unclosed") << "tcp:[::1:4001"
                                       << ""
                                       << "lacks its closing bracket";
        QTest::newRow("IPv6 without port") << "tcp:[::1]"
                                           << ""
                                           << "the port number is missing";
        QTest::newRow("IPv4 in brackets") << "tcp:[127.0.0.1]:4001"
                                          << ""
                                          << "is not an IPv6 address";
        QTest::newRow("unknown scheme") << "sctp:4001"
                                        << ""
                                        << "\"sctp:\" is no kind of port";
        QTest::newRow("blank inside") << "tcp:127.0.0.1: 4001"
                                      << ""
                                      << "is not a port number";
    }
    void entriesParse()
    {
        QFETCH(QString, value);
        QFETCH(QString, described);
        QFETCH(QString, error);
        const TNetworkEntry entry = ParseNetworkEntry(value);
        QVERIFY2(entry.error.contains(error), qPrintable(entry.error));
        QCOMPARE(entry.Valid(), error.isEmpty());
        if (entry.Valid())
            QCOMPARE(entry.endpoint.Describe(), described);
    }

    // ---- one sender's lines

    void senderLines_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<int>>("atSeconds"); // when each chunk arrives; connected at 0
        QTest::addColumn<int>("timeoutSeconds");   // 0: none
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<int>("pending");
        QTest::newRow("a line") << QList<QByteArray>{"PS=A\r"} << QList<int>{0} << 120 << QByteArray("PS=A\r") << 0;
        QTest::newRow("cut anywhere") << QList<QByteArray>{"PS=", "A\rTE", "XT=B\rRT"} << QList<int>{0, 0, 0} << 120
                                      << QByteArray("PS=A\rTEXT=B\r") << 2;
        QTest::newRow("CR CR") << QList<QByteArray>{"A\r\r"} << QList<int>{0} << 120 << QByteArray("A\r\r") << 0;
        QTest::newRow("NUL, LF and 8-bit bytes stay") << QList<QByteArray>{QByteArray("\nA\0\xff\r", 5)}
                                                      << QList<int>{0} << 120 << QByteArray("\nA\0\xff\r", 5) << 0;
        QTest::newRow("ends in time") << QList<QByteArray>{"PS=AB", "C\r"} << QList<int>{0, 119} << 120
                                      << QByteArray("PS=ABC\r") << 0;
        QTest::newRow("timed out: a new line")
            << QList<QByteArray>{"PS=AB", "C\r"} << QList<int>{0, 120} << 120 << QByteArray("C\r") << 0;
        QTest::newRow("timed from the last line's end")
            << QList<QByteArray>{"A\r", "PS=B", "C\r"} << QList<int>{100, 150, 219} << 120 << QByteArray("A\rPS=BC\r")
            << 0;
        QTest::newRow("armed again at each timeout") // at 120 and 240, as the framer is
            << QList<QByteArray>{"PS=A", "B\r"} << QList<int>{200, 250} << 120 << QByteArray("B\r") << 0;
        QTest::newRow("no timeout") << QList<QByteArray>{"PS=A", "B\r"} << QList<int>{0, 100000} << 0
                                    << QByteArray("PS=AB\r") << 0;
    }
    void senderLines()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<int>, atSeconds);
        QFETCH(int, timeoutSeconds);
        QFETCH(QByteArray, out);
        QFETCH(int, pending);
        const TSenderLines::Clock::time_point connected{};
        TSenderLines lines(connected);
        QByteArray got;
        for (qsizetype i = 0; i < chunks.size(); ++i)
            QVERIFY(lines.Feed(chunks[i].constData(), chunks[i].size(), connected + std::chrono::seconds(atSeconds[i]),
                               std::chrono::seconds(timeoutSeconds), got));
        QCOMPARE(got, out);
        QCOMPARE(lines.Pending(), qsizetype(pending));
    }

    // ---- how often a notice is told

    // A script of steps, one second apart at most: "A12+" a notice at 12 s
    // is told, "A12-" it is counted; "T60:3" the count taken at 60 s is 3
    // (0: nothing is due yet); "E:2" the port closes with 2 counted.
    void noticeRate_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("one alone is told") << "A0+ T60:0 T1000:0";
        QTest::newRow("the rest of the minute is counted, then told") << "A0+ A1- A59- T59:0 T60:2 T200:0";
        QTest::newRow("a quiet minute after the count: told at once again") << "A0+ A5- T60:1 T121:0 A130+";
        QTest::newRow("a flood: one count per minute") << "A0+ A1- T60:1 A61- A90- T119:0 T120:2 A150- T180:1";
        QTest::newRow("a count taken late covers up to then") << "A0+ A1- A70- T75:2 A80- T134:0 T135:1";
        QTest::newRow("closing tells what was counted") << "A0+ A1- A2- E:2 A3+";
        QTest::newRow("closing with nothing counted") << "A0+ E:0";
    }
    void noticeRate()
    {
        QFETCH(QString, script);
        const TNoticeRate::Clock::time_point zero{};
        TNoticeRate rate(std::chrono::minutes(1));
        for (const QString& step : script.split(u' ')) {
            const QString at = step.mid(1).section(u':', 0, 0).remove(u'+').remove(u'-');
            const auto now = zero + std::chrono::seconds(at.toInt());
            if (step.startsWith(u'A')) {
                QVERIFY2(rate.Admit(now) == step.endsWith(u'+'), qPrintable(step));
            } else {
                const int expected = step.section(u':', 1).toInt();
                const TNoticeRate::THeld held = step.startsWith(u'T') ? rate.TakeDue(now) : rate.TakeAll();
                QVERIFY2(held.count == expected, qPrintable(QStringLiteral("%1: %2").arg(step).arg(held.count)));
                if (held)
                    QVERIFY(!rate.Due()); // nothing is held after the count
            }
        }
    }

    void senderLineLimitIsOneMebibyte()
    {
        const TSenderLines::Clock::time_point t{};
        const QByteArray mebibyte(TSenderLines::kMaxLineBytes, 'x');
        QByteArray out;
        TSenderLines fits(t);
        QVERIFY(fits.Feed(mebibyte.constData(), mebibyte.size(), t, 0ms, out));
        QVERIFY(fits.Feed("\r", 1, t, 0ms, out));
        QCOMPARE(out, mebibyte + '\r');

        TSenderLines over(t);
        QVERIFY(over.Feed(mebibyte.constData(), mebibyte.size(), t, 0ms, out));
        QVERIFY(!over.Feed("y", 1, t, 0ms, out));
    }

    void datagramsEndTheirLine_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("without CR") << QByteArray("PS=A") << QByteArray("PS=A\r");
        QTest::newRow("with CR") << QByteArray("PS=A\r") << QByteArray("PS=A\r");
        QTest::newRow("two lines, the last open") << QByteArray("PS=A\rPS=B") << QByteArray("PS=A\rPS=B\r");
        QTest::newRow("CR LF: the LF is a line of its own") << QByteArray("PS=A\r\n") << QByteArray("PS=A\r\n\r");
        QTest::newRow("empty: no line") << QByteArray("") << QByteArray("");
    }
    void datagramsEndTheirLine()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QByteArray, out);
        QByteArray got;
        AppendDatagram(datagram.constData(), datagram.size(), got);
        QCOMPARE(got, out);
    }

    // ---- TCP senders

    void oneSenderLinesArriveWhole()
    {
        TNetRig rig;
        rig.Open();
        Net::TTcpSender sender(rig.number);
        sender.Send("PS=RADIO 7\rTEXT=Hello");
        sender.Send(QByteArray(" there\r\nRT=8,0,\0\xff\r", 18));
        QTRY_COMPARE(rig.lines,
                     (QList<QByteArray>{"PS=RADIO 7", "TEXT=Hello there", QByteArray("\nRT=8,0,\0\xff", 10)}));
        QVERIFY(!sender.ClosedByPort()); // and nothing was sent back
    }

    void sendersInterleavingMidLineGetTheirOwnLines()
    {
        TNetRig rig;
        rig.Open();
        const QList<QByteArray> said = {"PS=FIRST\rTEXT=one sender\r", "PS=SECOND\rTEXT=and another\r",
                                        "RT=8,0,a third\rDPS=THREE\r"};
        std::vector<std::unique_ptr<Net::TTcpSender>> senders;
        for (qsizetype i = 0; i < said.size(); ++i)
            senders.push_back(std::make_unique<Net::TTcpSender>(rig.number));
        // One byte from each in turn, the port reading between the turns.
        for (qsizetype at = 0; at < 32; ++at) {
            for (qsizetype i = 0; i < said.size(); ++i)
                if (at < said[i].size())
                    senders[size_t(i)]->Send(said[i].mid(at, 1));
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(rig.lines.size(), 6);
        for (const QByteArray& text : said) {
            const QList<QByteArray> own = text.chopped(1).split('\r');
            const qsizetype first = rig.lines.indexOf(own[0]), second = rig.lines.indexOf(own[1]);
            QVERIFY2(first >= 0 && second > first, qPrintable(rig.lines.join('|')));
        }
    }

    void linesJoinInTheOrderTheyEnd()
    {
        TNetRig rig;
        rig.Open();
        Net::TTcpSender a(rig.number), b(rig.number);
        a.Send("PS=A1");
        b.Send("PS=B1");
        b.Send("\r");
        QTRY_COMPARE(rig.lines, QList<QByteArray>{"PS=B1"});
        a.Send("\rPS=A2\r");
        QTRY_COMPARE(rig.lines, (QList<QByteArray>{"PS=B1", "PS=A1", "PS=A2"}));
    }

    void aBusySenderDoesNotHoldUpTheOthers()
    {
        TNetRig rig;
        rig.Open();
        Net::TTcpSender busy(rig.number), other(rig.number);
        // Far more than the socket buffers hold, so that the busy sender is
        // still sending when the other one speaks.
        const QByteArray line = "TEXT=" + QByteArray(994, 'b') + '\r';
        constexpr int kLines = 20000;
        std::thread flood([&] {
            for (int i = 0; i < kLines; ++i)
                busy.Send(line);
        });
        // The other speaks as soon as the busy one's first line is in.
        QObject::connect(&rig.framer, &TApdDataPacket::StringPacket, [&other, sent = false]() mutable {
            if (!std::exchange(sent, true))
                other.Send("PS=OTHER\r");
        });
        QTRY_VERIFY_WITH_TIMEOUT(rig.lines.size() == kLines + 1, 60000);
        flood.join();
        const qsizetype at = rig.lines.indexOf("PS=OTHER");
        // Its line is in long before the busy one is done.
        QVERIFY2(at >= 0 && at < kLines / 10, qPrintable(QString::number(at)));
    }

    void connectSendCloseSendersAreWelcome()
    {
        TNetRig rig;
        rig.Open();
        QList<QByteArray> expected;
        for (int i = 0; i < 40; ++i) { // more than the limit of senders at once
            Net::TTcpSender once(rig.number);
            once.Send(QByteArray("PS=NO ") + QByteArray::number(i) + '\r');
            expected << QByteArray("PS=NO ") + QByteArray::number(i);
        }
        QTRY_COMPARE(rig.lines.size(), expected.size());
        std::sort(rig.lines.begin(), rig.lines.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(rig.lines, expected);
    }

    // What a sender sent after its last CR goes with it, whether it ends
    // the connection or resets it (its program crashed, its link broke):
    // one line on standard error says how much, the hint a user needs when
    // a playout system sends no CR at all. The other senders go on.
    void aLeavingSendersUnfinishedLineIsDroppedAndSaid_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::newRow("closed") << false;
        QTest::newRow("reset mid-line") << true;
    }
    void aLeavingSendersUnfinishedLineIsDroppedAndSaid()
    {
        QFETCH(bool, reset);
        TNetRig rig;
        rig.Open();
        Net::TStderrCapture stderrCapture;
        Net::TTcpSender other(rig.number);
        other.Send("PS=OTH");
        uint16_t leaver = 0;
        {
            Net::TTcpSender leaving(rig.number);
            leaver = leaving.LocalPort();
            leaving.Send("PS=WHOLE\rPS=UNFINI");
            QTRY_COMPARE(rig.lines, QList<QByteArray>{"PS=WHOLE"});
            if (reset)
                leaving.Reset();
        }
        QTRY_COMPARE(programLines(stderrCapture).size(), 1);
        QVERIFY2(programLines(stderrCapture)[0].endsWith(
                     QStringLiteral("127.0.0.1:%1 left with 9 bytes after its last CR; they were dropped, as only a "
                                    "CR ends a line")
                         .arg(leaver)
                         .toLatin1()),
                 programLines(stderrCapture)[0].constData());
        Net::TTcpSender next(rig.number);
        next.Send("SHED\rPS=NEXT\r");
        other.Send("ER\r");
        QTRY_COMPARE(rig.lines.size(), 4);
        QList<QByteArray> after = rig.lines.mid(1);
        std::sort(after.begin(), after.end());
        QCOMPARE(after, (QList<QByteArray>{"PS=NEXT", "PS=OTHER", "SHED"}));
        QCOMPARE(programLines(stderrCapture).size(), 1); // nothing more to say
    }

    // A playout system that connects for every command and sends no CR:
    // one line, then a count of the rest.
    void unfinishedLinesAreToldOnceThenCounted()
    {
        const auto quick = ScopedSetter(&TNetworkDevice::SetNoticeInterval, std::chrono::milliseconds(300));
        TNetRig rig;
        rig.Open();
        Net::TStderrCapture stderrCapture;
        for (int i = 0; i < 5; ++i) {
            Net::TTcpSender once(rig.number);
            once.Send("PS=NO CR");
            QTRY_VERIFY(rig.port.ModemLines().value_or(0) & mlDCD); // taken
            once.Close();
            QTRY_VERIFY(!(rig.port.ModemLines().value_or(0) & mlDCD)); // gone
        }
        // On a slow machine the five may straddle the end of a count's
        // interval: the counts then come in more than one line.
        const QRegularExpression count(QStringLiteral(
            "(\\d+) more senders? left with an unfinished line in the last minute; (\\d+) bytes without a CR were "
            "dropped$"));
        auto counted = [&] {
            int senders = 0, bytes = 0;
            for (const QByteArray& line : programLines(stderrCapture).mid(1)) {
                const QRegularExpressionMatch m = count.match(QString::fromLatin1(line));
                if (!m.hasMatch())
                    return std::pair{-1, -1};
                senders += m.captured(1).toInt();
                bytes += m.captured(2).toInt();
            }
            return std::pair{senders, bytes};
        };
        QTRY_COMPARE(counted(), (std::pair{4, 32}));
        QVERIFY(programLines(stderrCapture)[0].contains("left with 8 bytes after its last CR"));
        QVERIFY(rig.lines.isEmpty());
    }

    void aQuietSendersLineTimesOutAsTheFramersDoes()
    {
        TNetRig rig;
        rig.framer.SetTimeoutTicks(25); // 50 ms of 2-ms ticks
        QSignalSpy timeouts(&rig.framer, &TApdDataPacket::Timeout);
        QObject::connect(&rig.framer, &TApdDataPacket::Timeout, [&rig] { rig.framer.SetEnabled(true); });
        rig.Open();
        Net::TTcpSender sender(rig.number);
        sender.Send("PS=STALE");
        // The framer times out every 50 ms while no line comes; two of its
        // timeouts after the partial line was sent mean the sender's own
        // line time, counted from its connecting, has run out too.
        QTRY_VERIFY(timeouts.count() >= 2);
        const int seen = int(timeouts.count());
        QTRY_VERIFY(timeouts.count() >= seen + 2);
        sender.Send("PS=FRESH\r");
        QTRY_COMPARE(rig.lines, QList<QByteArray>{"PS=FRESH"});
    }

    void aSenderOverOneMebibyteIsClosedTheOthersGoOn()
    {
        TNetRig rig;
        rig.Open();
        Net::TStderrCapture stderrCapture;
        Net::TTcpSender flooder(rig.number), other(rig.number);
        flooder.Send("PS=BEFORE\r");
        other.Send("PS=OTHER");
        QTRY_COMPARE(rig.lines, QList<QByteArray>{"PS=BEFORE"});
        // More than the socket buffers hold: sent from a thread while the
        // port reads here.
        std::thread flood([&flooder] { flooder.Send(QByteArray(TSenderLines::kMaxLineBytes + 1, 'x')); });
        QTRY_VERIFY_WITH_TIMEOUT(flooder.ClosedByPort(), 20000);
        flood.join();
        other.Send(" STILL\r");
        QTRY_COMPARE(rig.lines, (QList<QByteArray>{"PS=BEFORE", "PS=OTHER STILL"}));
        const QList<QByteArray> told = programLines(stderrCapture);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].contains("127.0.0.1:") && told[0].contains("more than 1 MiB without ending a line") &&
                     told[0].contains(QStringLiteral("COM45 (tcp 127.0.0.1:%1)").arg(rig.number).toLatin1()),
                 told[0].constData());
    }

    // Senders that vanished without a word (a power cut, a pulled cable)
    // look like silent ones. With every slot taken, a newcomer pushes out
    // the one silent longest, and is said so once; the others go on.
    void aNewcomerPushesOutTheSilentestSender()
    {
        const auto quick = ScopedSetter(&TNetworkDevice::SetNoticeInterval, std::chrono::milliseconds(300));
        TNetRig rig;
        rig.Open();
        Net::TStderrCapture stderrCapture;
        std::vector<std::unique_ptr<Net::TTcpSender>> senders;
        for (int i = 0; i < TNetworkDevice::kMaxSenders; ++i) { // heard one after the other
            senders.push_back(std::make_unique<Net::TTcpSender>(rig.number));
            senders.back()->Send("PS=" + QByteArray::number(i) + '\r');
            QTRY_COMPARE(rig.lines.size(), i + 1);
        }
        QVERIFY(senders[0]->Send("PS=0 AGAIN\r")); // the first speaks again: the second is silent longest
        QTRY_COMPARE(rig.lines.size(), 33);

        Net::TTcpSender newcomer(rig.number);
        QVERIFY(newcomer.Send("PS=NEW\r"));
        QTRY_VERIFY(senders[1]->ClosedByPort());
        QTRY_COMPARE(rig.lines.last(), QByteArray("PS=NEW"));
        const QList<QByteArray> told = programLines(stderrCapture);
        QCOMPARE(told.size(), 1);
        const QByteArray expected = QStringLiteral("closed the connection from 127.0.0.1:%1, silent for ")
                                        .arg(senders[1]->LocalPort())
                                        .toLatin1();
        QVERIFY2(told[0].contains(expected) &&
                     told[0].contains(QStringLiteral("to make room for 127.0.0.1:%1 (32 senders at most)")
                                          .arg(newcomer.LocalPort())
                                          .toLatin1()),
                 told[0].constData());

        // Three more newcomers: three more pushed out, the third, fourth and
        // fifth first heard; counted, and the count told when due.
        std::vector<std::unique_ptr<Net::TTcpSender>> more;
        for (int i = 0; i < 3; ++i) {
            more.push_back(std::make_unique<Net::TTcpSender>(rig.number));
            QVERIFY(more.back()->Send("PS=MORE\r"));
        }
        for (int i = 2; i < 5; ++i)
            QTRY_VERIFY(senders[size_t(i)]->ClosedByPort());
        QTRY_COMPARE(programLines(stderrCapture).size(), 2);
        QVERIFY2(programLines(stderrCapture)[1].endsWith("closed 3 more silent senders in the last minute to make "
                                                         "room for new ones"),
                 programLines(stderrCapture)[1].constData());
        for (size_t i : {size_t(0), size_t(5), size_t(31)})
            QVERIFY(senders[i]->Send("PS=STILL\r"));
        QTRY_COMPARE(rig.lines.count("PS=STILL"), 3);
        QCOMPARE(rig.port.ModemLines(), std::optional<TModemLines>(mlCTS | mlDSR | mlDCD));
    }

    // Nothing is ever sent to a sender, so only keepalive finds one that
    // vanished: within two minutes.
    void sendersAreKeptAlive()
    {
        TNetRig rig;
        rig.Open();
        Net::TTcpSender sender(rig.number);
        sender.Send("PS=HERE\r");
        QTRY_COMPARE(rig.lines.size(), 1);
        const int fd = Net::AcceptedSocketOf(sender.LocalPort());
        QVERIFY(fd >= 0);
        auto option = [fd](int level, int name) {
            int value = -1;
            socklen_t length = sizeof value;
            return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
        };
        QCOMPARE(option(SOL_SOCKET, SO_KEEPALIVE), 1);
        const int idle = option(IPPROTO_TCP, TCP_KEEPIDLE), interval = option(IPPROTO_TCP, TCP_KEEPINTVL),
                  probes = option(IPPROTO_TCP, TCP_KEEPCNT);
        QVERIFY(idle > 0 && interval > 0 && probes > 0);
        QVERIFY2(idle + interval * probes <= 120,
                 qPrintable(QStringLiteral("%1 + %2 x %3 s").arg(idle).arg(interval).arg(probes)));
    }

    // Out of descriptors: senders are refused while the process keeps its
    // reserve, said once and then counted; the listener stays watched and
    // lit, and takes senders again once there is room.
    void sendersAreRefusedWhileTheReserveIsShort()
    {
        const auto quick = ScopedSetter(&TNetworkDevice::SetNoticeInterval, std::chrono::milliseconds(300));
        TNetRig rig;
        rig.Open();
        Net::TStderrCapture stderrCapture;
        // The senders' own sockets are made first and connected only once
        // the limit is set: the port reads on a thread of its own and takes
        // a sender in at once, so the room must be counted before.
        std::vector<std::unique_ptr<Net::TTcpSender>> senders;
        for (int i = 0; i < 10; ++i)
            senders.push_back(
                std::make_unique<Net::TTcpSender>(rig.number, "127.0.0.1", Net::TTcpSender::TWhen::Later));
        rlimit before{};
        ::getrlimit(RLIMIT_NOFILE, &before);
        const rlimit tight{rlim_t(Net::OpenDescriptors() + TNetworkDevice::kDescriptorReserve + 2), before.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        const auto restore = TScopedHook([before] { ::setrlimit(RLIMIT_NOFILE, &before); });
        for (int i = 0; i < 10; ++i) {
            senders[size_t(i)]->Connect();
            senders[size_t(i)]->Send("PS=" + QByteArray::number(i) + '\r');
        }
        QTRY_VERIFY(senders.back()->ClosedByPort());
        QTRY_COMPARE(programLines(stderrCapture).size(), 2);
        QCOMPARE(rig.lines.size(), 2); // the first two, as many as there was room for
        for (int i = 2; i < 10; ++i)
            QVERIFY(senders[size_t(i)]->ClosedByPort());
        const QList<QByteArray> told = programLines(stderrCapture);
        QVERIFY2(told[0].contains("refused a connection from 127.0.0.1:") &&
                     told[0].contains("too few file descriptors left (32 are kept for the window)"),
                 told[0].constData());
        QVERIFY2(told[1].endsWith("refused 7 more connections in the last minute"), told[1].constData());
        QCOMPARE(rig.port.ModemLines(), std::optional<TModemLines>(mlCTS | mlDSR | mlDCD));
    }

    // The process itself at its limit (something else took the reserve):
    // the spare descriptor takes the newcomer in to close it, so that it
    // does not keep the listener readable; the listener stays watched and
    // lit, and takes senders again once there is room.
    void aProcessAtItsLimitStillTurnsSendersAway()
    {
        TNetRig rig;
        rig.Open();
        Net::TStderrCapture stderrCapture;
        // Connected only once the limit is set (the port takes senders in
        // on a thread of its own).
        const auto deferred = Net::TTcpSender::TWhen::Later;
        Net::TTcpSender none(rig.number, "127.0.0.1", deferred), welcome(rig.number, "127.0.0.1", deferred);
        rlimit before{};
        ::getrlimit(RLIMIT_NOFILE, &before);
        const rlimit full{rlim_t(Net::LowestFreeDescriptor()), before.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &full), 0);
        {
            const auto restore = TScopedHook([before] { ::setrlimit(RLIMIT_NOFILE, &before); });
            none.Connect();
            welcome.Connect();
            none.Send("PS=NONE\r"); // refused or not, its line never comes
            QTRY_VERIFY(none.ClosedByPort() && welcome.ClosedByPort());
            QCOMPARE(rig.port.ModemLines(), std::optional<TModemLines>(mlCTS | mlDSR));
        }
        const QList<QByteArray> told = programLines(stderrCapture);
        QCOMPARE(told.size(), 1); // the second counted
        QVERIFY2(told[0].contains("refused a connection from 127.0.0.1:") &&
                     told[0].contains("no file descriptors left"),
                 told[0].constData());
        Net::TTcpSender later(rig.number);
        later.Send("PS=LATER\r");
        QTRY_COMPARE(rig.lines, QList<QByteArray>{"PS=LATER"});
    }

    void closingThePortDisconnectsItsSenders()
    {
        TNetRig rig;
        rig.Open();
        std::vector<std::unique_ptr<Net::TTcpSender>> senders;
        for (int i = 0; i < 3; ++i) {
            senders.push_back(std::make_unique<Net::TTcpSender>(rig.number));
            senders.back()->Send("PS=ON\r");
        }
        QTRY_COMPARE(rig.lines.size(), 3);
        senders[0]->Send("PS=HALF"); // an unfinished line goes too
        rig.port.SetOpen(false);
        for (auto& s : senders)
            QTRY_VERIFY(s->ClosedByPort());
        // Nothing listens, and nothing is left to wake the loop.
        QVERIFY(!Net::SomethingListens(rig.number));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(rig.port.findChildren<QSocketNotifier*>().isEmpty());

        // Opened again at once, though the closed connections linger.
        rig.Open();
        Net::TTcpSender next(rig.number);
        next.Send("PS=AGAIN\r");
        QTRY_COMPARE(rig.lines.size(), 4);
        QCOMPARE(rig.lines.last(), QByteArray("PS=AGAIN"));
    }

    void flushDropsWhatWasNotFramed()
    {
        TNetRig rig;
        rig.Open();
        Net::TTcpSender sender(rig.number);
        sender.Send("PS=SEEN");
        QTRY_VERIFY(rig.port.ModemLines().value_or(0) & mlDCD); // taken
        sender.Send("PS=UNREAD\r");
        rig.port.FlushInBuffer();
        sender.Send("PS=AFTER\r");
        QTRY_COMPARE(rig.lines, QList<QByteArray>{"PS=AFTER"});
    }

    void ipv6Loopback()
    {
        if (!Net::AddressUsable("::1"))
            QSKIP("IPv6 is not available here");
        TNetRig rig("tcp", "::1");
        rig.Open();
        Net::TTcpSender sender(rig.number, "::1");
        sender.Send("PS=SIX\r");
        QTRY_COMPARE(rig.lines, QList<QByteArray>{"PS=SIX"});
        QCOMPARE(PortDisplayName(kPort), QStringLiteral("COM45 (tcp [::1]:%1)").arg(rig.number));
    }

    // [::] is every address, IPv4 ones included, whatever the system's
    // default: one port is open at a time, so this is how both are heard.
    void everyIpv6AddressTakesIpv4SendersToo_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("tcp") << "tcp";
        QTest::newRow("udp") << "udp";
    }
    void everyIpv6AddressTakesIpv4SendersToo()
    {
        QFETCH(QString, protocol);
        if (!Net::AddressUsable("::"))
            QSKIP("IPv6 is not available here");
        TNetRig rig(qPrintable(protocol), "::");
        rig.Open();
        Net::TStderrCapture stderrCapture;
        if (protocol == u"udp") {
            Net::SendDatagram(rig.number, "PS=FOUR", "127.0.0.1");
            Net::SendDatagram(rig.number, "PS=SIX", "::1");
            QTRY_COMPARE(rig.lines.size(), 2);
        } else {
            Net::TTcpSender four(rig.number, "127.0.0.1"), six(rig.number, "::1");
            four.Send("PS=FOUR\rPS=X");
            six.Send("PS=SIX\r");
            QTRY_COMPARE(rig.lines.size(), 2);
            const uint16_t port = four.LocalPort();
            four.Close();
            // An IPv4 sender is named as one, not as [::ffff:127.0.0.1].
            QTRY_COMPARE(programLines(stderrCapture).size(), 1);
            QVERIFY2(programLines(stderrCapture)[0].contains(
                         QStringLiteral(": 127.0.0.1:%1 left with").arg(port).toLatin1()),
                     programLines(stderrCapture)[0].constData());
        }
        std::sort(rig.lines.begin(), rig.lines.end());
        QCOMPARE(rig.lines, (QList<QByteArray>{"PS=FOUR", "PS=SIX"}));
    }

    // A port below the system's first unprivileged one, opened by a user
    // without privileges (the tests may run as root: a child process runs
    // as nobody), is refused with the reason and what to do.
    void aPrivilegedPortAsAnOrdinaryUser_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("tcp") << "tcp";
        QTest::newRow("udp") << "udp";
    }
    void aPrivilegedPortAsAnOrdinaryUser()
    {
        QFETCH(QString, protocol);
        QFile sysctl(QStringLiteral("/proc/sys/net/ipv4/ip_unprivileged_port_start"));
        const int first = sysctl.open(QIODevice::ReadOnly) ? sysctl.readAll().trimmed().toInt() : 1024;
        if (first <= 1)
            QSKIP("every user may listen on any port here");
        const uint16_t number = uint16_t(first - 1);
        const QString value = QStringLiteral("%1:127.0.0.1:%2").arg(protocol).arg(number);
        const QString said = openAsNobody(value);
        QCOMPARE(said,
                 QStringLiteral("Listening at 127.0.0.1:%1 was refused (Permission denied); ports below %2 need "
                                "privileges, choose a higher one.\nPort: COM45 (%3)")
                     .arg(number)
                     .arg(first)
                     .arg(value));
    }

    // ---- UDP

    // Datagrams that wait in the socket when the port flushes its input
    // (at the end of the opening wait) are dropped, as many as there are.
    void udpFlushDropsTheDatagramsWaiting()
    {
        TNetRig rig("udp");
        rig.Open();
        Net::SendDatagram(rig.number, "PS=SEEN");
        QTRY_COMPARE(rig.lines, QList<QByteArray>{"PS=SEEN"});
        for (int i = 0; i < 200; ++i) // more than one read takes
            Net::SendDatagram(rig.number, "PS=WAITING");
        rig.port.FlushInBuffer();
        Net::SendDatagram(rig.number, "PS=AFTER");
        QTRY_COMPARE(rig.lines, (QList<QByteArray>{"PS=SEEN", "PS=AFTER"}));
    }

    void datagramsWithAndWithoutCR()
    {
        TNetRig rig("udp");
        rig.Open();
        Net::SendDatagram(rig.number, "PS=ONE");
        Net::SendDatagram(rig.number, "TEXT=two\r");
        Net::SendDatagram(rig.number, "");
        Net::SendDatagram(rig.number, "PS=THREE\rRT=8,0,four");
        Net::SendDatagram(rig.number, QByteArray("PS=\0\xff", 5));
        QTRY_COMPARE(rig.lines,
                     (QList<QByteArray>{"PS=ONE", "TEXT=two", "PS=THREE", "RT=8,0,four", QByteArray("PS=\0\xff", 5)}));
    }

    // ---- refusals

    void addressInUseIsIeOpenNamingTheAddress_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("tcp") << "tcp";
        QTest::newRow("udp") << "udp";
    }
    void addressInUseIsIeOpenNamingTheAddress()
    {
        QFETCH(QString, protocol);
        TNetRig rig(qPrintable(protocol));
        Net::THolder other(protocol == u"tcp" ? SOCK_STREAM : SOCK_DGRAM, rig.number);
        const QString error = OpenError(rig.port);
        QVERIFY2(error.startsWith(QStringLiteral("ie_Open - device already open")), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("127.0.0.1:%1 is in use").arg(rig.number)), qPrintable(error));
        QVERIFY(!rig.port.Open());
        QVERIFY(PortPresent(kPort)); // held by another program, as a busy tty
    }

    void malformedEntryIsIeBadIdWithTheReason_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("port out of range") << "tcp:127.0.0.1:70000"
                                           << "70000 is not a port number (1 to 65535)";
        QTest::newRow("port missing") << "udp:127.0.0.1"
                                      << "the port number is missing after the address";
        QTest::newRow("unknown scheme") << "sctp:4001"
                                        << "\"sctp:\" is no kind of port";
        QTest::newRow("host name") << "tcp:localhost:4001"
                                   << "\"localhost\" is not an IP address";
    }
    void malformedEntryIsIeBadIdWithTheReason()
    {
        QFETCH(QString, value);
        QFETCH(QString, reason);
        TSerialTestSetup setup;
        setup.Map(kPort, value);
        TApdComPort port;
        port.SetComNumber(kPort);
        const QString error = OpenError(port);
        QVERIFY2(error.startsWith(QStringLiteral("ie_BadId - Specified comport doesn't exist\nNot a network port: ")),
                 qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(error.endsWith(QStringLiteral(".\nPort: COM45 (%1)").arg(value)), qPrintable(error));
        QVERIFY(!port.Open());
        QVERIFY(!PortPresent(kPort));
    }

    void anAddressOfAnotherMachineIsNoPort()
    {
        TSerialTestSetup setup;
        setup.Map(kPort, QStringLiteral("tcp:192.0.2.1:4001")); // a documentation address
        TApdComPort port;
        port.SetComNumber(kPort);
        const QString error = OpenError(port);
        QVERIFY2(error.startsWith(QStringLiteral("ie_BadId - Specified comport doesn't exist\n192.0.2.1 is not an "
                                                 "address of this computer.")),
                 qPrintable(error));
        QVERIFY(!PortPresent(kPort));
    }

    // ---- lamps

    void lampsShowListeningAndConnectedSenders()
    {
        TNetRig rig;
        const auto minute = Hooks::TickLength(60000); // the test makes the ticks
        TApdStatusLight lamps[8];
        TApdSLController lights;
        lights.Lights = {&lamps[0], &lamps[1], &lamps[2], &lamps[3], &lamps[4], &lamps[5], &lamps[6], &lamps[7]};
        lights.SetComPort(&rig.port);
        lights.SetMonitoring(true);
        rig.Open();
        const TLights& l = lights.Lights;
        auto darkOnes = [&] {
            return !l.BREAKLight->Lit() && !l.ERRORLight->Lit() && !l.RINGLight->Lit() && !l.TXDLight->Lit();
        };
        QVERIFY(l.CTSLight->Lit() && l.DSRLight->Lit());
        QVERIFY(!l.DCDLight->Lit() && !l.RXDLight->Lit() && darkOnes());

        auto sender = std::make_unique<Net::TTcpSender>(rig.number);
        QTRY_VERIFY((lights.Tick(), l.DCDLight->Lit()));
        sender->Send("PS=PART"); // bytes without a line end light RX too
        QTRY_VERIFY(l.RXDLight->Lit());
        lights.Tick();
        lights.Tick();
        QVERIFY(!l.RXDLight->Lit());
        sender.reset();
        QTRY_VERIFY((lights.Tick(), !l.DCDLight->Lit()));
        QVERIFY(l.CTSLight->Lit() && l.DSRLight->Lit() && darkOnes());

        rig.port.SetOpen(false);
        QVERIFY(!l.CTSLight->Lit() && !l.DSRLight->Lit());
    }

    void udpLampsNeverShowCarrier()
    {
        TNetRig rig("udp");
        rig.Open();
        QCOMPARE(rig.port.ModemLines(), std::optional<TModemLines>(mlCTS | mlDSR));
        QVERIFY(!rig.port.LineEvents());
        Net::SendDatagram(rig.number, "PS=X");
        QTRY_COMPARE(rig.lines.size(), 1);
        QCOMPARE(rig.port.ModemLines(), std::optional<TModemLines>(mlCTS | mlDSR));
    }

    // ---- port lists

    void portListsShowNetworkPorts()
    {
        TSerialTestSetup setup;
        const uint16_t free = Net::FreePort();
        const uint16_t held = Net::FreePort(SOCK_DGRAM);
        Net::THolder other(SOCK_DGRAM, held);
        setup.Map({{45, QStringLiteral("tcp:%1").arg(free)},
                   {46, QStringLiteral("udp:127.0.0.1:%1").arg(held)},
                   {47, QStringLiteral("tcp:localhost:4001")},
                   {48, QStringLiteral("udp:192.0.2.1:4001")}});
        QCOMPARE(PortDisplayName(45), QStringLiteral("COM45 (tcp 127.0.0.1:%1)").arg(free));
        QCOMPARE(PortDisplayName(46), QStringLiteral("COM46 (udp 127.0.0.1:%1)").arg(held));
        QCOMPARE(PortDisplayName(47), QStringLiteral("COM47 (tcp:localhost:4001)"));
        QVERIFY(!IsVirtualPort(45));

        TComSelectForm form;
        form.FillPorts();
        QStringList listed;
        for (int i = 0; i < form.PortsComboBox->count(); ++i)
            listed << form.PortsComboBox->itemText(i);
        QVERIFY2(listed.contains(PortDisplayName(45)), qPrintable(listed.join(u'|')));
        QVERIFY(listed.contains(PortDisplayName(46))); // in use: present, as a busy device
        QVERIFY(!listed.contains(PortDisplayName(47)));
        QVERIFY(!listed.contains(PortDisplayName(48)));
        form.PortsComboBox->setCurrentIndex(int(listed.indexOf(PortDisplayName(45))));
        QCOMPARE(form.SelectedPort(), 45);
    }
};

QTEST_MAIN(TestNetworkPort)
#include "test_networkport.moc"
