// The main window on a network port: OpenPort listens, lines of several
// senders take the one road to WMDataPacket (and to a capture, under the
// port's number), the lamps show the port, and ClosePort lets the senders
// go. Real sockets on the loopback interface.
#include "support/NetTestKit.h"
#include "support/PacketTap.h"
#include "support/SerialTestKit.h"

#include "app/rdsMain.h"
#include "capture/CaptureReader.h"
#include "capture/CaptureWriter.h"
#include "display/MMLedLabel.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/ui/ApdStatusLight.h"
#include "support/TestHooks.h"

#include <QAction>
#include <QtTest>

namespace {
constexpr int kPort = 45;

struct TWindowRig {
    TSerialTestSetup setup;
    TfrmMain window;
    TPacketTap packets{&window};
    QStringList errors;
    TScopedHook sink = Hooks::ErrorSink([this](const QString& m) { errors << m; });
    uint16_t number = 0;

    explicit TWindowRig(const char* protocol)
    {
        number = Net::FreePort(qstrcmp(protocol, "tcp") == 0 ? SOCK_STREAM : SOCK_DGRAM);
        setup.Map(kPort, QStringLiteral("%1:%2").arg(QLatin1StringView(protocol)).arg(number));
        window.ApdComPortMain->SetComNumber(kPort);
    }
};
} // namespace

class TestNetworkLink : public QObject {
    Q_OBJECT
private slots:
    void tcpSendersThroughTheWholeRoad()
    {
        TWindowRig rig("tcp");
        TfrmMain& w = rig.window;
        w.mnuOpenCOMPort->trigger();
        QVERIFY2(rig.errors.isEmpty(), qPrintable(rig.errors.join(u'\n')));
        QVERIFY(w.ApdComPortMain->Open());
        QVERIFY(!w.mnuOpenCOMPort->isEnabled() && w.mnuCloseCOMPort->isEnabled());
        QVERIFY(w.ApdStatusLight2->Lit() && w.ApdStatusLight4->Lit()); // CTS, DSR: listening
        QVERIFY(!w.ApdStatusLight3->Lit());                            // DCD: nobody connected

        auto playout = std::make_unique<Net::TTcpSender>(rig.number);
        Net::TTcpSender other(rig.number);
        playout->Send("PS=RADIO");
        other.Send("TEXT=Now playing");
        QTRY_VERIFY(w.ApdStatusLight3->Lit());
        playout->Send(" 7\r");
        other.Send(": The Long Road Home\r");
        QTRY_COMPARE(rig.packets.lines.size(), 2);
        QVERIFY(rig.packets.lines.contains("PS=RADIO 7"));
        QVERIFY(rig.packets.lines.contains("TEXT=Now playing: The Long Road Home"));
        QTRY_COMPARE(w.mmLabelPS->Caption(), QByteArray("RADIO 7"));
        QCOMPARE(w.mmLabelRT->Caption(), QByteArray(" Now playing: The Long Road Home"));

        // A sender that connects, sends and goes.
        {
            Net::TTcpSender once(rig.number);
            once.Send("PS=ONCE\r");
        }
        QTRY_COMPARE(w.mmLabelPS->Caption(), QByteArray("ONCE"));

        w.mnuCloseCOMPort->trigger();
        QVERIFY(!w.ApdComPortMain->Open());
        QTRY_VERIFY(playout->ClosedByPort() && other.ClosedByPort());
        for (TApdStatusLight* lamp : {w.ApdStatusLight1, w.ApdStatusLight2, w.ApdStatusLight3, w.ApdStatusLight4,
                                      w.ApdStatusLight5, w.ApdStatusLight6, w.ApdStatusLight7, w.ApdStatusLight8})
            QVERIFY(!lamp->Lit());
        QVERIFY(rig.errors.isEmpty());
    }

    void networkLinesAreCapturedUnderThePortsNumber()
    {
        TWindowRig rig("tcp");
        TfrmMain& w = rig.window;
        const QString path = rig.setup.Folder() + QStringLiteral("/network.cap");
        QString error;
        w.StartCapture(TCaptureWriter::Open(path, error).release());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        w.OpenPort();
        Net::TTcpSender a(rig.number), b(rig.number);
        a.Send("PS=CAP");
        b.Send(QByteArray("TEXT=\0\xff\r", 8));
        QTRY_COMPARE(rig.packets.lines.size(), 1);
        a.Send("TURED\r");
        QTRY_COMPARE(rig.packets.lines.size(), 2);
        QVERIFY(w.close()); // the stop sequence flushes the capture

        auto reader = TCaptureReader::Open(path, error);
        QVERIFY2(reader, qPrintable(error));
        QList<QByteArray> captured;
        for (auto e = reader->Next(); e.Kind == TCaptureReader::TEntry::TKind::Line; e = reader->Next()) {
            QCOMPARE(e.Line.Port, quint16(kPort));
            captured << e.Line.Data;
        }
        QCOMPARE(captured, (QList<QByteArray>{QByteArray("TEXT=\0\xff", 7), "PS=CAPTURED"}));
    }

    void udpDatagramsThroughTheWholeRoad()
    {
        TWindowRig rig("udp");
        TfrmMain& w = rig.window;
        w.OpenPort();
        QVERIFY2(rig.errors.isEmpty(), qPrintable(rig.errors.join(u'\n')));
        Net::SendDatagram(rig.number, "PS=UDP");
        Net::SendDatagram(rig.number, "RT=8,0,one command a datagram\r");
        QTRY_COMPARE(rig.packets.lines, (QList<QByteArray>{"PS=UDP", "RT=8,0,one command a datagram"}));
        QTRY_COMPARE(w.mmLabelRT->Caption(), QByteArray(" one command a datagram"));
        QVERIFY(w.ApdStatusLight2->Lit() && w.ApdStatusLight4->Lit() && !w.ApdStatusLight3->Lit());
        w.ClosePort();
    }

    void addressInUseIsReportedAndThePortStaysClosed()
    {
        TWindowRig rig("tcp");
        Net::THolder other(SOCK_STREAM, rig.number);
        rig.window.mnuOpenCOMPort->trigger();
        QCOMPARE(rig.errors.size(), 1);
        QVERIFY2(rig.errors[0].startsWith(QStringLiteral("ie_Open - device already open\nThe address 127.0.0.1:%1 "
                                                         "is in use.\nPort: COM45 (tcp 127.0.0.1:%1)")
                                              .arg(rig.number)),
                 qPrintable(rig.errors[0]));
        QVERIFY(!rig.window.ApdComPortMain->Open());
        QVERIFY(!rig.window.ApdStatusLight2->Lit());
    }
};

QTEST_MAIN(TestNetworkLink)
#include "test_networklink.moc"
