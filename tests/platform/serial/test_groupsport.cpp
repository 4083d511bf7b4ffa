// Ports that carry RDS groups ("groups:" before any Devices value): how the
// value is read and shown, and lines that end with LF, CR LF or CR framed
// as lines, on a real pseudo-terminal and real loopback sockets. A commands
// port on the same bytes still cuts at CR alone.
#include "support/NetTestKit.h"
#include "support/SerialTestKit.h"

#include "platform/serial/device/LineEnds.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/ApdDataPacket.h"
#include "platform/serial/port/SerialDevices.h"
#include "platform/serial/ui/ComSelectForm.h"

#include <QComboBox>
#include <QtTest>

namespace {
// The COM number every test here maps; the names the tests expect, such as "COM47 (groups, …)",
// depend on it.
constexpr int kPort = 47;

// Port 47 mapped to a Devices value, with a framer that records its lines.
struct TGroupsRig {
    // Declared first, so the Devices mapping is built before the port and framer and is destroyed
    // after them.
    TSerialTestSetup setup;
    TApdComPort port;
    TApdDataPacket framer;
    // Every StringPacket payload in the order it arrived; the tests wait on it with QTRY_COMPARE,
    // which lets the event loop deliver packets.
    QList<QByteArray> lines;

    explicit TGroupsRig(const QString& value)
    {
        // The mapping must exist before the number is set and the port opened, or the port would
        // look up a value that is not there yet.
        setup.Map(kPort, value);
        port.SetComNumber(kPort);
        // The framer is attached before opening, so no bytes read at open time go past it
        // unframed.
        framer.SetComPort(&port);
        QObject::connect(&framer, &TApdDataPacket::StringPacket,
                         [this](TApdDataPacket*, const QByteArray& d) { lines.append(d); });
        // OpenError gives an empty string when the port opened, and otherwise the message that is
        // printed on failure.
        const QString error = OpenError(port);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
};

// The chunks of a row, cut at '|'.
QList<QByteArray> chunksOf(const QByteArray& row) { return row.split('|'); }
} // namespace

class TestGroupsPort : public QObject {
    Q_OBJECT
private slots:
    // ---- line ends, pure

    void lineEndsBecomeOneCr_data()
    {
        // Because '|' is the cut mark, no row can carry a '|' byte of its own.
        QTest::addColumn<QByteArray>("chunks"); // fed one after another, cut at '|'
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArray("a\rb\r");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\rb\r");
        QTest::newRow("CR") << QByteArray("a\rb\r") << QByteArray("a\rb\r");
        QTest::newRow("mixed") << QByteArray("a\nb\r\nc\rd\n") << QByteArray("a\rb\rc\rd\r");
        // A CR at the end of one chunk is remembered, so an LF at the start of the next one is
        // taken as part of that CR and dropped.
        QTest::newRow("CR LF split between chunks") << QByteArray("a\r|\nb\r|\n") << QByteArray("a\rb\r");
        // Only a CR followed by an LF is merged; an LF followed by a CR is two separate ends.
        QTest::newRow("LF CR is two ends") << QByteArray("a\n\rb") << QByteArray("a\r\rb");
        QTest::newRow("empty lines stay") << QByteArray("\n\n\r\n") << QByteArray("\r\r\r");
        // The first CR ends "a", the second ends an empty line, and the LF joins that second CR,
        // which gives "a\r\r".
        QTest::newRow("CR CR LF: an empty line") << QByteArray("a\r\r\n") << QByteArray("a\r\r");
        // Bytes with no end pass through as they come, so "ab" and "cd" join into one line across
        // chunks.
        QTest::newRow("an open line goes on") << QByteArray("ab|cd|\n") << QByteArray("abcd\r");
        QTest::newRow("NUL and 8-bit bytes pass") << QByteArray("\0\xff\x80\n", 4) << QByteArray("\0\xff\x80\r", 4);
    }
    // Translate rewrites the chunk in place and returns its new length; truncating to that length
    // keeps only the translated bytes.
    void lineEndsBecomeOneCr()
    {
        QFETCH(QByteArray, chunks);
        QFETCH(QByteArray, out);
        TLineEndsToCr ends;
        QByteArray got;
        // The chunk is taken by value, so it is a buffer of its own that Translate can write
        // through data().
        for (QByteArray chunk : chunksOf(chunks)) {
            chunk.truncate(ends.Translate(chunk.data(), chunk.size()));
            got += chunk;
        }
        QCOMPARE(got, out);
    }

    // However long a line, however it comes, no more than its first bytes go on.
    void aLongLineKeepsItsFirstBytes()
    {
        TLineEndsToCr ends;
        QByteArray got;
        const QByteArray piece(700, 'x');
        // Ten pieces of 700 bytes make 7000 bytes of one open line, more than the limit, so the
        // later pieces shrink to nothing.
        for (int i = 0; i < 10; ++i) {
            QByteArray chunk = piece;
            got += chunk.left(ends.Translate(chunk.data(), chunk.size()));
        }
        QByteArray tail("y\nnext\n");
        // The "y" still belongs to the overlong line and is dropped; its LF becomes the CR, and
        // "next" starts a fresh line.
        got += tail.left(ends.Translate(tail.data(), tail.size()));
        QCOMPARE(got, QByteArray(TLineEndsToCr::kMaxLineBytes, 'x') + "\rnext\r");
    }

    // ---- the Devices value

    void devicesValuesAreShownWithWhatTheyCarry_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("groups");
        QTest::newRow("serial") << "groups:/dev/ttyUSB1"
                                << "COM47 (groups, /dev/ttyUSB1)" << true;
        QTest::newRow("udp") << "groups:udp:127.0.0.1:4003"
                             << "COM47 (groups, udp 127.0.0.1:4003)" << true;
        QTest::newRow("tcp, port alone") << "groups:tcp:4004"
                                         << "COM47 (groups, tcp 127.0.0.1:4004)" << true;
        QTest::newRow("virtual") << "groups:virtual:/tmp/rds-groups"
                                 << "COM47 (groups, virtual /tmp/rds-groups)" << true;
        QTest::newRow("any case") << "GROUPS:udp:127.0.0.1:4003"
                                  << "COM47 (groups, udp 127.0.0.1:4003)" << true;
        QTest::newRow("a blank after the prefix") << "groups: /dev/ttyUSB1"
                                                  << "COM47 (groups, /dev/ttyUSB1)" << true;
        QTest::newRow("no prefix: commands") << "udp:127.0.0.1:4003"
                                             << "COM47 (udp 127.0.0.1:4003)" << false;
        // The prefix counts only with its colon, so "groupsdev" is an ordinary commands path shown
        // as it stands.
        QTest::newRow("a path that begins with the word") << "groupsdev"
                                                          << "COM47 (groupsdev)" << false;
        // With nothing after the prefix there is no device to name, so only "COM47" is shown, yet
        // the traffic is still groups.
        QTest::newRow("prefix alone names nothing") << "groups:"
                                                    << "COM47" << true;
    }
    void devicesValuesAreShownWithWhatTheyCarry()
    {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QFETCH(bool, groups);
        TSerialTestSetup setup;
        setup.Map(kPort, value);
        // Read takes the Devices values as they are at the call, which is why it comes after Map.
        const TPortDevices devices = TPortDevices::Read();
        QCOMPARE(devices.DisplayName(kPort), shown);
        QCOMPARE(devices.Traffic(kPort) == TPortTraffic::Groups, groups);
        QCOMPARE(devices.DevicePath(kPort), value); // the value itself, prefix and all
    }

    void theVirtualKindIsSeenBehindThePrefix()
    {
        TSerialTestSetup setup;
        // A path inside the setup's folder, so the virtual device has a real place to live.
        setup.Map(kPort, QStringLiteral("groups:virtual:") + setup.Folder() + QStringLiteral("/rds"));
        QVERIFY(IsVirtualPort(kPort));
        QVERIFY(PortPresent(kPort));
    }

    void thePrefixAloneCannotBeOpened()
    {
        TSerialTestSetup setup;
        setup.Map(kPort, QStringLiteral("groups:"));
        TApdComPort port;
        port.SetComNumber(kPort);
        // An empty device name after the prefix fails the same way as a COM number that is not
        // mapped.
        QCOMPARE(OpenError(port), QStringLiteral("ie_BadId - Specified comport doesn't exist\nPort: COM47"));
        QVERIFY(!port.Open());
    }

    void thePortPromptShowsTheKind()
    {
        TSerialTestSetup setup;
        // A UDP port number found free just now, so the name the prompt should show is known in
        // advance.
        const uint16_t number = Net::FreePort(SOCK_DGRAM);
        setup.Map(kPort, QStringLiteral("groups:udp:127.0.0.1:%1").arg(number));
        TComSelectForm form;
        form.FillPorts();
        QStringList listed;
        for (int i = 0; i < form.PortsComboBox->count(); ++i)
            listed << form.PortsComboBox->itemText(i);
        QVERIFY2(listed.contains(QStringLiteral("COM47 (groups, udp 127.0.0.1:%1)").arg(number)),
                 qPrintable(listed.join(u'|')));
    }

    // ---- real devices

    void aGroupsPortOnAPtyTakesEveryLineEnd()
    {
        TPtyPair pty;
        TGroupsRig rig(QStringLiteral("groups:") + pty.SlavePath());
        QCOMPARE(rig.port.Traffic(), TPortTraffic::Groups);
        // The LF after "<hex data>" ends a line. The CR at the end of this send joins the LF at
        // the start of the next, so no empty line appears between them.
        pty.Send("<hex data>\n3201 0408 E20D 2020\r");
        // "\r\n" ends the 0409 line, and the LF after it is the empty line the test expects.
        pty.Send("\n3201 0409 ---- 4F20\r\n\n");
        // A CR in the middle of a send ends "#S1 …" on its own.
        pty.Send("#S1 1234 5678 9ABC DEF0\r3201 040A E20D 4C4C\n");
        QTRY_COMPARE(rig.lines,
                     (QList<QByteArray>{"<hex data>", "3201 0408 E20D 2020", "3201 0409 ---- 4F20", "",
                                        "#S1 1234 5678 9ABC DEF0", "3201 040A E20D 4C4C"}));
        // Once closed, the port reports commands traffic again, whatever its Devices value.
        rig.port.SetOpen(false);
        QCOMPARE(rig.port.Traffic(), TPortTraffic::Commands);
    }

    void aCommandsPortOnTheSameBytesCutsAtCrAlone()
    {
        TPtyPair pty;
        TGroupsRig rig(pty.SlavePath());
        QCOMPARE(rig.port.Traffic(), TPortTraffic::Commands);
        pty.Send("PS=A\nPS=B\r\nPS=C\r");
        // A commands port cuts at CR only, so each LF stays inside the data: the first line keeps
        // the LF between A and B, and the second begins with the LF left after the CR.
        QTRY_COMPARE(rig.lines, (QList<QByteArray>{"PS=A\nPS=B", "\nPS=C"}));
    }

    void udpDatagramsEndTheirLinesWhateverTheEnd()
    {
        const uint16_t number = Net::FreePort(SOCK_DGRAM);
        TGroupsRig rig(QStringLiteral("groups:udp:127.0.0.1:%1").arg(number));
        // Each datagram goes to the same UDP port that the rig opened.
        Net::SendDatagram(number, "3201 0408 E20D 2020\n");
        Net::SendDatagram(number, "3201 0409 E20D 4F20\r\n3201 040A E20D 4C4C\n");
        Net::SendDatagram(number, "3201 040B E20D 2020"); // a datagram's end ends its line
        Net::SendDatagram(number, "\n");                  // an empty line of its own
        QTRY_COMPARE(rig.lines,
                     (QList<QByteArray>{"3201 0408 E20D 2020", "3201 0409 E20D 4F20", "3201 040A E20D 4C4C",
                                        "3201 040B E20D 2020", ""}));
    }

    void tcpSendersKeepTheirOwnLineEnds()
    {
        const uint16_t number = Net::FreePort();
        TGroupsRig rig(QStringLiteral("groups:tcp:%1").arg(number));
        // Two connections to one TCP port, each with its own line-end state.
        Net::TTcpSender a(number), b(number);
        a.Send("3201 0408 E20D 2020\r");
        // Waiting here makes sure a's CR has been read before b says anything.
        QTRY_COMPARE(rig.lines.size(), 1);
        b.Send("\n5555 0408 E20D 2020\n"); // b's LF is an empty line: a's CR LF is not b's
        a.Send("\n3201 0409 E20D 4F20\n");
        QTRY_COMPARE(rig.lines.size(), 4);
        // Only one line is empty, the one from b's leading LF; a's LF after its CR makes no line
        // of its own.
        QCOMPARE(rig.lines.count(QByteArray()), 1);
        QVERIFY(rig.lines.contains("5555 0408 E20D 2020"));
        QVERIFY(rig.lines.contains("3201 0409 E20D 4F20"));
    }
};

QTEST_MAIN(TestGroupsPort)
#include "test_groupsport.moc"
