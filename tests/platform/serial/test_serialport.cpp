// The serial port, its framer and status lights on real pseudo-terminals.
#include "support/SerialTestKit.h"

#include "platform/base/Errors.h"
#include "platform/base/LastWords.h"
#include "platform/serial/device/SerialDevice.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/ApdDataPacket.h"
#include "platform/serial/port/PortReader.h"
#include "platform/serial/port/SerialDevices.h"
#include "platform/serial/ui/ApdStatusLight.h"
#include "platform/serial/ui/ComPortOptions.h"
#include "platform/serial/ui/ComSelectForm.h"
#include "support/ScriptedDevice.h"
#include "support/TestHooks.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>

namespace {
constexpr int kPort = 49; // names nothing unless mapped

qint64 cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000;
}

// Numbered lines of 20 to 140 bytes: they end anywhere in a read and in a
// batch, and their order shows.
QList<QByteArray> numberedLines(int count)
{
    QList<QByteArray> lines;
    for (int i = 0; i < count; ++i) {
        QByteArray line = "L" + QByteArray::number(i) + ' ';
        line.append(20 + (i * 37) % 121 - line.size(), char('a' + i % 26));
        lines.append(line);
    }
    return lines;
}

QByteArray stream(const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + '\r';
    return bytes;
}

// Writes everything into a non-blocking descriptor, waiting for room as a
// sender that is held back does.
void sendWaiting(int fd, QByteArrayView bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (errno == EAGAIN) {
            pollfd room{fd, POLLOUT, 0};
            ::poll(&room, 1, -1);
        } else if (errno != EINTR) {
            return;
        }
    }
}

// Counts the times a file is opened, as the kernel reports them.
class TFileOpens {
public:
    explicit TFileOpens(const QString& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        QVERIFY(fd_ >= 0);
        QVERIFY(::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) >= 0);
    }
    ~TFileOpens() { ::close(fd_); }
    // Opens since the last call.
    int Take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;
                 at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
                opens += (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) != 0;
        return opens;
    }

private:
    int fd_;
};

// The port with a framer that records what it delivers.
struct TRig {
    TApdComPort port;
    TApdDataPacket framer;
    QList<QByteArray> lines;
    TRig()
    {
        port.SetComNumber(kPort);
        framer.SetComPort(&port);
        QObject::connect(&framer, &TApdDataPacket::StringPacket,
                         [this](TApdDataPacket*, const QByteArray& d) { lines.append(d); });
    }
};
} // namespace

class TestSerialPort : public QObject {
    Q_OBJECT
private slots:

    // ---- port numbers and device paths

    void builtInDeviceTable_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("path");
        QTest::newRow("COM1") << 1 << "/dev/ttyS0";
        QTest::newRow("COM32") << 32 << "/dev/ttyS31";
        QTest::newRow("COM33") << 33 << "/dev/ttyUSB0";
        QTest::newRow("COM40") << 40 << "/dev/ttyUSB7";
        QTest::newRow("COM41") << 41 << "/dev/ttyACM0";
        QTest::newRow("COM48") << 48 << "/dev/ttyACM7";
        QTest::newRow("COM49") << 49 << "";
        QTest::newRow("COM50") << 50 << "";
        QTest::newRow("0") << 0 << "";
        QTest::newRow("51") << 51 << "";
    }
    void builtInDeviceTable()
    {
        QFETCH(int, n);
        QFETCH(QString, path);
        TSerialTestSetup setup;
        QCOMPARE(DevicePathForPort(n), path);
        QCOMPARE(PortDisplayName(n),
                 path.isEmpty() ? QStringLiteral("COM%1").arg(n) : QStringLiteral("COM%1 (%2)").arg(n).arg(path));
    }

    void settingsFileMapsPorts()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map({{7, QStringLiteral("/dev/serial/by-id/usb-FTDI-if00")},
                   {kPort, pty.SlavePath()},
                   {50, QStringLiteral("virtual:/tmp/rds-in")}});
        QCOMPARE(DevicePathForPort(7), QStringLiteral("/dev/serial/by-id/usb-FTDI-if00"));
        QCOMPARE(DevicePathForPort(8), QStringLiteral("/dev/ttyS7"));
        QCOMPARE(PortDisplayName(kPort), QStringLiteral("COM49 (%1)").arg(pty.SlavePath()));
        QVERIFY(IsVirtualPort(50));
        QVERIFY(!IsVirtualPort(kPort));
        QCOMPARE(PortDisplayName(50), QStringLiteral("COM50 (virtual /tmp/rds-in)"));
        QVERIFY(PortPresent(kPort));
        QVERIFY(PortPresent(50)); // a virtual port is always there
        QVERIFY(!PortPresent(7));
    }

    void aValueNamesItsKindOfDevice_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("kind");
        QTest::newRow("device path") << "/dev/ttyUSB0"
                                     << "serial";
        QTest::newRow("path with a colon") << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0"
                                           << "serial";
        QTest::newRow("virtual") << "virtual:/tmp/rds"
                                 << "virtual";
        QTest::newRow("virtual, any case") << "Virtual:/tmp/rds"
                                           << "virtual";
        QTest::newRow("tcp") << "tcp:4001"
                             << "network";
        QTest::newRow("udp with address") << "udp:127.0.0.1:4002"
                                          << "network";
        QTest::newRow("unknown scheme: a network value that fails to open") << "sctp:4001"
                                                                            << "network";
    }
    void aValueNamesItsKindOfDevice()
    {
        QFETCH(QString, value);
        QFETCH(QString, kind);
        QCOMPARE(QString::fromLatin1(DeviceKindOf(value).name), kind);
    }

    // Opening a port, and listing the present ports for the prompt or the
    // options dialog, each read the settings file once, however many ports
    // they look at.
    void theDevicesSectionIsReadOncePerOpeningAndPerList()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map({{kPort, pty.SlavePath()}, {50, QStringLiteral("virtual:") + setup.Folder() + "/rds"}});
        TFileOpens opens(setup.IniPath());
        TApdComPort port;
        port.SetComNumber(kPort);
        port.SetOpen(true);
        QCOMPARE(opens.Take(), 1);
        int listed = 0;
        const auto prompt = Hooks::PortPromptResponder([&listed](TComSelectForm& form) {
            listed = form.PortsComboBox->count();
            return int(QDialog::Rejected);
        });
        QCOMPARE(TComSelectForm::Prompt(), 0);
        QVERIFY(listed >= 2); // 49 and 50, and whatever this machine has
        QCOMPARE(opens.Take(), 1);
        TComPortOptions options;
        options.LoadControls();
        QVERIFY(options.PortComboBox->findData(kPort) >= 0);
        QCOMPARE(opens.Take(), 1);
    }

    // A device path is a file name: bytes that are not UTF-8 (a Latin-1 name,
    // a byte no text has) reach the system unchanged, for a device and for a
    // virtual port's link, stale link and all.
    void devicePathsKeepTheirBytes()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        const QByteArray folder = QFile::encodeName(setup.Folder());
        const QByteArray device = folder + "/tty\xE9\xFF";
        const QByteArray link = folder + "/rds\xE9";
        QCOMPARE(::symlink(QFile::encodeName(pty.SlavePath()).constData(), device.constData()), 0);
        QCOMPARE(::symlink("/dev/pts/987654", link.constData()), 0); // left by an earlier run
        QFile ini(setup.IniPath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Devices]\r\nCOM49=" + device + "\r\nCOM50=virtual:" + link + "\r\n");
        ini.close();

        QVERIFY(PortPresent(kPort));
        TRig rig;
        rig.port.SetOpen(true);
        pty.Send("PS ONE\r");
        QTRY_COMPARE(rig.lines, QList<QByteArray>{"PS ONE"});

        TApdComPort virtualPort;
        virtualPort.SetComNumber(50);
        virtualPort.SetOpen(true);
        char target[64] = {};
        QVERIFY(::readlink(link.constData(), target, sizeof target - 1) > 0);
        QVERIFY2(QByteArray(target).startsWith("/dev/pts/") && QByteArray(target) != "/dev/pts/987654", target);
        virtualPort.SetOpen(false);
        struct stat st { };
        QCOMPARE(::lstat(link.constData(), &st), -1); // its own link goes with it
    }

    // ---- opening, errors

    void opensAndConfiguresTheDevice_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("hw");
        QTest::addColumn<int>("sw");
        QTest::addColumn<uint>("cflag"); // expected format bits
        QTest::addColumn<uint>("iflag"); // expected flow bits
        QTest::newRow("9600 8N1") << 9600 << int(pNone) << 8 << 1 << 0 << int(swfNone) << uint(CS8) << 0u;
        QTest::newRow("19200 7O2 RTS/CTS") << 19200 << int(pOdd) << 7 << 2 << 10 << int(swfNone)
                                           << uint(CS7 | PARENB | PARODD | CSTOPB | CRTSCTS) << 0u;
        QTest::newRow("57600 6E1 xon/xoff both")
            << 57600 << int(pEven) << 6 << 1 << 0 << int(swfBoth) << uint(CS6 | PARENB) << uint(IXON | IXOFF);
        QTest::newRow("2400 5M1 receive") << 2400 << int(pMark) << 5 << 1 << 5 << int(swfReceive)
                                          << uint(CS5 | PARENB | PARODD | CMSPAR) << uint(IXOFF);
        QTest::newRow("250000 8S1 transmit")
            << 250000 << int(pSpace) << 8 << 1 << 0 << int(swfTransmit) << uint(CS8 | PARENB | CMSPAR) << uint(IXON);
    }
    void opensAndConfiguresTheDevice()
    {
        QFETCH(int, baud);
        QFETCH(int, parity);
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        QFETCH(int, hw);
        QFETCH(int, sw);
        QFETCH(uint, cflag);
        QFETCH(uint, iflag);
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TApdComPort port;
        port.SetComNumber(kPort);
        port.SetBaud(baud);
        port.SetParity(TParity(parity));
        port.SetDataBits(uint16_t(dataBits));
        port.SetStopBits(uint16_t(stopBits));
        port.SetHWFlowOptions(THWFlowOptionSet(hw));
        port.SetSWFlowOptions(TSWFlowOptions(sw));
        port.SetXOnChar(0x11);
        port.SetXOffChar(0x13);
        QSignalSpy opened(&port, &TApdComPort::OpenChanged);
        port.SetOpen(true);
        QVERIFY(port.Open());
        QCOMPARE(opened.count(), 1);

        // Termios requests on the master side read the slave's settings. A
        // pseudo-terminal keeps everything but the data bits and parity
        // enable, which it forces to 8 and off.
        termios t{};
        QCOMPARE(tcgetattr(pty.Master(), &t), 0);
        QCOMPARE(uint(t.c_cflag & (CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS)),
                 uint((cflag & ~(CSIZE | PARENB)) | CS8));
        QCOMPARE(uint(t.c_iflag & (IXON | IXOFF)), iflag);
        QVERIFY(t.c_cflag & CLOCAL);
        QCOMPARE(t.c_lflag & (ICANON | ECHO | ISIG), tcflag_t(0));
        QCOMPARE(int(t.c_cc[VSTART]), 0x11);
        QCOMPARE(int(t.c_cc[VSTOP]), 0x13);
        if (baud == 9600)
            QCOMPARE(cfgetospeed(&t), speed_t(B9600));

        port.SetOpen(false);
        QVERIFY(!port.Open());
        QCOMPARE(opened.count(), 2);
    }

    void settersApplyToAnOpenPort()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TApdComPort port;
        port.SetComNumber(kPort);
        port.SetOpen(true);
        port.SetBaud(57600);
        port.SetStopBits(2);
        termios t{};
        tcgetattr(pty.Master(), &t);
        QCOMPARE(cfgetospeed(&t), speed_t(B57600));
        QVERIFY(t.c_cflag & CSTOPB);

        // A value the device cannot take is refused and not kept.
        QVERIFY_THROWS_EXCEPTION(EComPort, port.SetDataBits(9));
        QCOMPARE(int(port.DataBits()), 8);
        QVERIFY(port.Open());

        // The whole configuration at once: applied together, or refused
        // together.
        TPortConfig wanted = port.Config();
        wanted.Baud = 19200;
        wanted.Parity = pEven;
        wanted.SWFlowOptions = swfBoth;
        port.SetConfig(wanted);
        QCOMPARE(port.Config(), wanted);
        tcgetattr(pty.Master(), &t);
        QCOMPARE(cfgetospeed(&t), speed_t(B19200));
        QCOMPARE(uint(t.c_iflag & (IXON | IXOFF)), uint(IXON | IXOFF));
        TPortConfig refused = wanted;
        refused.Baud = 2400;
        refused.DataBits = 9;
        QVERIFY_THROWS_EXCEPTION(EComPort, port.SetConfig(refused));
        QCOMPARE(port.Config(), wanted);
    }

    // The options dialog's port is copied into the window's: a copy leaves
    // no parameter behind.
    void assignCopiesEveryParameter()
    {
        TApdComPort chosen;
        const TPortConfig unlikeTheStart{9, 4800, pEven, 7, 2, kDtrDsrPair | kRtsCtsPair, swfBoth, 1, 2};
        chosen.SetConfig(unlikeTheStart);
        TApdComPort port;
        port.Assign(chosen);
        QCOMPARE(port.Config(), unlikeTheStart);
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("mapping"); // COM49=...; "" leaves it unmapped
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        QTest::newRow("unmapped number") << ""
                                         << "ie_BadId - Specified comport doesn't exist"
                                         << "COM49";
        QTest::newRow("missing node") << "/dev/ttyDoesNotExist9"
                                      << "ie_BadId - Specified comport doesn't exist"
                                      << "/dev/ttyDoesNotExist9";
        QTest::newRow("not a tty") << "/dev/null"
                                   << "ie_BadId - Specified comport doesn't exist"
                                   << "/dev/null";
    }
    void openFailures()
    {
        QFETCH(QString, mapping);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        TSerialTestSetup setup;
        if (!mapping.isEmpty())
            setup.Map(kPort, mapping);
        TApdComPort port;
        port.SetComNumber(kPort);
        const QString error = OpenError(port);
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QVERIFY2(error.contains(detail), qPrintable(error));
        QVERIFY(!port.Open());
    }

    void busyDeviceIsRefused()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TApdComPort first;
        first.SetComNumber(kPort);
        first.SetOpen(true);
        TApdComPort second;
        second.SetComNumber(kPort);
        const QString error = OpenError(second);
        QVERIFY2(error.startsWith(QStringLiteral("ie_Open - device already open")), qPrintable(error));
        QVERIFY(error.contains(pty.SlavePath()));
        QVERIFY(!second.Open());
        // Held by another user still counts as present.
        QVERIFY(PortPresent(kPort));
        first.SetOpen(false);
        second.SetOpen(true);
        QVERIFY(second.Open());
    }

    // ---- the port selection prompt

    void promptListsPresentPortsWithTheirDevices()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map({{kPort, pty.SlavePath()}, {50, QStringLiteral("virtual:%1/link").arg(setup.Folder())}});
        TComSelectForm form;
        form.FillPorts();
        QCOMPARE(form.windowTitle(), QStringLiteral("Select Port"));
        QCOMPARE(form.Label1->text(), QStringLiteral("The configured serial port is not valid."));
        QCOMPARE(form.Label2->text(), QStringLiteral("Please choose another port."));
        QVERIFY(form.OKBtn->isDefault());
        const QComboBox* list = form.PortsComboBox;
        QVERIFY(list->count() >= 2);
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(list->itemText(list->count() - 2), QStringLiteral("COM49 (%1)").arg(pty.SlavePath()));
        QCOMPARE(list->itemText(list->count() - 1), QStringLiteral("COM50 (virtual %1/link)").arg(setup.Folder()));
        form.PortsComboBox->setCurrentIndex(list->count() - 2);
        QCOMPARE(form.SelectedPort(), kPort);
    }

    void chooserAnswersOpenAPortWithoutNumber()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TApdComPort port;
        port.SetPortChooser([] { return kPort; });
        port.SetOpen(true);
        QVERIFY(port.Open());
        QCOMPARE(int(port.ComNumber()), kPort);
        port.SetOpen(false);

        TApdComPort declined;
        declined.SetPortChooser([] { return 0; });
        QCOMPARE(OpenError(declined), QStringLiteral("The ComNumber property of the TApdComPort has not been set"));
        QVERIFY(!declined.Open());
        QCOMPARE(int(declined.ComNumber()), 0);

        TApdComPort withoutChooser;
        QCOMPARE(OpenError(withoutChooser),
                 QStringLiteral("The ComNumber property of the TApdComPort has not been set"));
    }

    // ---- receiving and framing

    void framedLinesArriveByteForByte()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TRig rig;
        rig.port.SetOpen(true);
        // 0xFF and NUL arrive as sent (a line that marks errors would double
        // 0xFF; a pseudo-terminal has no errors to mark and is read raw).
        pty.Send(QByteArray("PS \xff\xfe\0x\rRT ok\r", 14));
        QTRY_COMPARE(rig.lines.size(), 2);
        QCOMPARE(rig.lines[0], QByteArray("PS \xff\xfe\0x", 7));
        QCOMPARE(rig.lines[1], QByteArray("RT ok"));
    }

    void closingDropsThePartialLineAndOpeningRearms()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TRig rig;
        rig.port.SetOpen(true);
        pty.Send("half a li");
        QTRY_COMPARE(rig.framer.PendingSize(), 9);
        rig.port.SetOpen(false);
        QCOMPARE(rig.framer.PendingSize(), 0);
        rig.port.SetOpen(true);
        pty.Send("whole\r");
        QTRY_COMPARE(rig.lines, QList<QByteArray>{"whole"});
    }

    void flushDropsBytesNotYetRead()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TRig rig;
        rig.port.SetOpen(true);
        pty.Send("dropped\r");
        // Let the kernel pass the bytes to the line, without running events.
        QDeadlineTimer kernel(5000);
        while (rig.port.InBuffUsed() < 8 && !kernel.hasExpired())
            QThread::usleep(500);
        QCOMPARE(rig.port.InBuffUsed(), 8);
        rig.port.FlushInBuffer();
        QCOMPARE(rig.port.InBuffUsed(), 0);
        pty.Send("kept\r");
        QTRY_VERIFY(!rig.lines.isEmpty());
        QCOMPARE(rig.lines.last(), QByteArray("kept"));
    }

    void timeoutDropsThePartialLineUntilRearmed()
    {
        TSerialTestSetup setup(2);
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TRig rig;
        rig.framer.SetTimeoutTicks(25); // 50 ms
        QSignalSpy timeouts(&rig.framer, &TApdDataPacket::Timeout);
        rig.port.SetOpen(true);
        pty.Send("no end in sight");
        QVERIFY(timeouts.wait(5000));
        QCOMPARE(timeouts.count(), 1);
        QVERIFY(!rig.framer.Enabled());
        QCOMPARE(rig.framer.PendingSize(), 0);

        // Disabled: bytes are not framed, no further timeout comes.
        pty.Send("ignored\r");
        QVERIFY(!timeouts.wait(150));
        QVERIFY(rig.lines.isEmpty());

        rig.framer.SetEnabled(true);
        pty.Send("next\r");
        QTRY_COMPARE(rig.lines, QList<QByteArray>{"next"});
        QCOMPARE(timeouts.count(), 1);
    }

    void failingHandlerLosesOnlyItsLine()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TRig rig;
        QStringList reported;
        const auto sink = Hooks::ErrorSink([&](const QString& m) { reported << m; });
        QObject::connect(&rig.framer, &TApdDataPacket::StringPacket, [](TApdDataPacket*, const QByteArray& d) {
            if (d == "bad")
                throw EComPort(QStringLiteral("handler failed"));
        });
        rig.port.SetOpen(true);
        pty.Send("one\rbad\rtwo\r");
        QTRY_COMPARE(rig.lines.size(), 3);
        QCOMPARE(reported, QStringList{"handler failed"});
    }

    // ---- reading on the port's own thread

    // While the event loop does not turn (the window is busy), the reader
    // fills its buffer up to the bound and then reads no more: the kernel's
    // buffer fills and the sender is held back. Nothing is lost or reordered.
    void aReceiverThatFallsBehindHoldsTheSenderBack()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TRig rig;
        rig.port.SetOpen(true);
        const QList<QByteArray> lines = numberedLines(20000);
        const QByteArray bytes = stream(lines);
        ::fcntl(pty.Master(), F_SETFL, ::fcntl(pty.Master(), F_GETFL) | O_NONBLOCK);
        qsizetype taken = 0;
        const QDeadlineTimer deadline(20000);
        for (;;) {
            const ssize_t n = ::write(pty.Master(), bytes.constData() + taken, size_t(bytes.size() - taken));
            if (n > 0) {
                taken += n;
                continue;
            }
            QCOMPARE(errno, EAGAIN);
            if (rig.port.InBuffUsed() >= TPortReader::kBound)
                break; // the reader is full and the kernel takes no more
            QVERIFY2(!deadline.hasExpired(), qPrintable(QString::number(taken)));
            pollfd room{pty.Master(), POLLOUT, 0};
            ::poll(&room, 1, 10);
        }
        QVERIFY(rig.lines.isEmpty());
        // The reader's buffer (one read past the bound at most) and the
        // pseudo-terminal's own.
        QVERIFY2(taken < TPortReader::kBound + 256 * 1024, qPrintable(QString::number(taken)));

        std::thread rest([&] { sendWaiting(pty.Master(), QByteArrayView(bytes).sliced(taken)); });
        QTRY_COMPARE_WITH_TIMEOUT(rig.lines.size(), lines.size(), 30000);
        rest.join();
        QCOMPARE(rig.lines, lines);
    }

    // DTR/DSR: DTR drops once the reader's buffer passes its high mark and
    // comes back when the window has caught up; switched off, the
    // handshake lets DTR up at once.
    void theDtrHandshakeHoldsTheSenderWhileTheBufferFills()
    {
        TSerialTestSetup setup;
        setup.Map(kPort, QStringLiteral("scripted"));
        auto script = std::make_shared<TLineScript>();
        script->hasDtr = true;
        TRig rig;
        rig.port.SetDeviceOpener(TScriptedDevice::Opener(script));
        rig.port.SetHWFlowOptions(hwfUseDTR | hwfRequireDSR);
        rig.port.SetOpen(true);
        const QList<QByteArray> lines = numberedLines(6000); // about 480 KB
        const QByteArray bytes = stream(lines);
        std::thread sender([&] { sendWaiting(script->WriteEnd(), bytes); });
        // The event loop does not turn: the buffer fills past its high mark.
        const QDeadlineTimer deadline(20000);
        while (script->dtr && !deadline.hasExpired())
            QThread::usleep(500);
        QVERIFY(!script->dtr);
        QVERIFY(rig.port.InBuffUsed() >= TPortReader::kHoldAbove);
        QCOMPARE(script->dtrDrops.load(), 1);
        QVERIFY(rig.lines.isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(rig.lines.size(), lines.size(), 30000);
        sender.join();
        QCOMPARE(rig.lines, lines);
        QTRY_VERIFY(script->dtr.load());

        // Held, then the handshake switched off: DTR comes back although the
        // window is still behind.
        std::thread again([&] { sendWaiting(script->WriteEnd(), bytes.first(TPortReader::kBound)); });
        again.join();
        const QDeadlineTimer held(20000);
        while (script->dtr && !held.hasExpired())
            QThread::usleep(500);
        QVERIFY(!script->dtr);
        rig.port.SetHWFlowOptions(0);
        const QDeadlineTimer raised(20000);
        while (!script->dtr && !raised.hasExpired())
            QThread::usleep(500);
        QVERIFY(script->dtr);
    }

    // A handler may change the road while the framer hands out the lines of
    // one chunk: the rest of that chunk is then no line of the framer's, and
    // the port reads nothing more for that connection.
    void aHandlerThatChangesTheRoadEndsTheChunk_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("openAfter");
        QTest::addColumn<bool>("enabledAfter");
        QTest::addColumn<QList<QByteArray>>("lines");
        const QList<QByteArray> chunkCut{"A", "B", "D"};
        QTest::newRow("nothing") << "" << true << true << QList<QByteArray>{"A", "B", "C", "D"};
        QTest::newRow("closes the port") << "close" << false << true << chunkCut;
        QTest::newRow("closes and reopens the port") << "reopen" << true << true << chunkCut;
        QTest::newRow("disables the framer") << "disable" << true << false << chunkCut;
        QTest::newRow("re-arms the framer") << "rearm" << true << true << chunkCut;
    }
    void aHandlerThatChangesTheRoadEndsTheChunk()
    {
        QFETCH(QString, change);
        QFETCH(bool, openAfter);
        QFETCH(bool, enabledAfter);
        QFETCH(QList<QByteArray>, lines);
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TRig rig;
        QObject::connect(&rig.framer, &TApdDataPacket::StringPacket, [&](TApdDataPacket*, const QByteArray& d) {
            if (d != "B")
                return;
            if (change == "close" || change == "reopen")
                rig.port.SetOpen(false);
            if (change == "reopen")
                rig.port.SetOpen(true);
            if (change == "disable" || change == "rearm")
                rig.framer.SetEnabled(false);
            if (change == "rearm")
                rig.framer.SetEnabled(true);
        });
        rig.port.SetOpen(true);
        pty.Send("A\rB\rC\r"); // one write, one read: one chunk, handled at once
        QTRY_VERIFY(rig.lines.contains("B"));
        QCOMPARE(rig.port.Open(), openAfter);
        QCOMPARE(rig.framer.Enabled(), enabledAfter);

        rig.port.SetOpen(true);
        rig.framer.SetEnabled(true);
        pty.Send("D\r");
        QTRY_COMPARE(rig.lines.size(), lines.size());
        QCOMPARE(rig.lines, lines);
    }

    // A receiver that runs an event loop of its own (an error box) while it
    // handles a line: bytes that arrive meanwhile are read from inside it.
    // Every line comes once, whole, and in the order it was sent.
    void aReadReenteredFromAReceiverMissesNothing()
    {
        TSerialTestSetup setup;
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TRig rig;
        bool boxShown = false;
        QObject::connect(&rig.framer, &TApdDataPacket::StringPacket, [&](TApdDataPacket*, const QByteArray& d) {
            if (d != "PS=BOX" || std::exchange(boxShown, true))
                return;
            pty.Send("PS=DURING\rTEXT=box\rPS=PART");
            QEventLoop box;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (rig.lines.contains("TEXT=box"))
                    box.quit();
            });
            look.start(1);
            QTimer::singleShot(5000, &box, &QEventLoop::quit);
            box.exec();
        });
        rig.port.SetOpen(true);
        pty.Send("PS=ONE\rPS=BOX\rPS=REST OF THE CHUNK\r");
        QTRY_VERIFY(boxShown);
        pty.Send("IAL\rPS=LAST\r");
        QTRY_VERIFY(rig.lines.contains("PS=LAST"));
        QCoreApplication::processEvents();
        QCOMPARE(rig.lines,
                 (QList<QByteArray>{"PS=ONE", "PS=BOX", "PS=REST OF THE CHUNK", "PS=DURING", "TEXT=box", "PS=PARTIAL",
                                    "PS=LAST"}));
    }

    // ---- a device that goes away

    // Bytes the reader took before the device went away are still handed
    // on, and only then the loss.
    void bytesReadBeforeALossComeFirst()
    {
        TSerialTestSetup setup;
        setup.Map(kPort, QStringLiteral("scripted"));
        auto script = std::make_shared<TLineScript>();
        TRig rig;
        rig.port.SetDeviceOpener(TScriptedDevice::Opener(script));
        QStringList seen;
        QObject::connect(&rig.framer, &TApdDataPacket::StringPacket,
                         [&](TApdDataPacket*, const QByteArray& d) { seen << QString::fromLatin1(d); });
        QObject::connect(&rig.port, &TApdComPort::DeviceLost, [&] { seen << QStringLiteral("lost"); });
        rig.port.SetOpen(true);
        script->Send("PS=ONE\rPS=TWO\r");
        script->HangUp(); // while the lines wait for the event loop
        QTRY_COMPARE(seen.size(), 3);
        QCOMPARE(seen, (QStringList{"PS=ONE", "PS=TWO", "lost"}));
        QVERIFY(rig.port.Lost());
    }

    void vanishedDeviceStopsReadingAndIsReportedOnce()
    {
        TSerialTestSetup setup;
        auto pty = std::make_unique<TPtyPair>();
        setup.Map(kPort, pty->SlavePath());
        TApdComPort port;
        port.SetComNumber(kPort);
        QSignalSpy lost(&port, &TApdComPort::DeviceLost);
        port.SetOpen(true);
        const QString device = pty->SlavePath();
        pty.reset(); // the adapter is pulled
        QVERIFY(lost.wait(5000));
        QVERIFY2(lost.first().first().toString().contains(device), qPrintable(lost.first().first().toString()));
        QVERIFY(port.Lost());
        QVERIFY(!port.ModemLines());

        // The hung-up descriptor must not keep the loop busy.
        const qint64 cpuBefore = cpuMs();
        QEventLoop idle;
        QTimer::singleShot(300, &idle, &QEventLoop::quit);
        idle.exec();
        QVERIFY2(cpuMs() - cpuBefore < 100, qPrintable(QString::number(cpuMs() - cpuBefore)));
        QCOMPARE(lost.count(), 1);

        port.SetOpen(false);
        QVERIFY(!port.Lost());
        TPtyPair back;
        setup.Map(kPort, back.SlavePath());
        port.SetOpen(true);
        QVERIFY(port.Open());
    }

    // ---- the virtual null-modem port

    void virtualPortPublishesALinkAndReceivesThroughIt()
    {
        TSerialTestSetup setup;
        const QString link = setup.Folder() + QStringLiteral("/rds");
        setup.Map(kPort, QStringLiteral("virtual:") + link);
        TRig rig;
        rig.port.SetOpen(true);
        const QString target = QFile::symLinkTarget(link);
        QVERIFY2(target.startsWith(QStringLiteral("/dev/pts/")), qPrintable(target));

        // Writers come and go; the port does not notice them leaving.
        for (const char* line : {"PS ONE\r", "PS TWO\r"}) {
            QFile writer(link);
            QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            QCOMPARE(writer.write(line), qint64(strlen(line)));
            writer.close();
        }
        QTRY_COMPARE(rig.lines, (QList<QByteArray>{"PS ONE", "PS TWO"}));
        QVERIFY(!rig.port.Lost());
        QVERIFY(!rig.port.ModemLines());

        rig.port.SetOpen(false);
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
        QVERIFY(!QFileInfo::exists(VirtualLockPath(link)));
    }

    // A run that ends without closing the port (exit() inside a library, a
    // second stop signal, a crash) removes the link and its lock as its last
    // word, but only its own link: one that a later run put there stays.
    void virtualPortLeavesNothingWhenTheRunEndsWithoutClosing()
    {
        TSerialTestSetup setup;
        const QString link = setup.Folder() + QStringLiteral("/rds");
        setup.Map(kPort, QStringLiteral("virtual:") + link);
        TRig rig;
        rig.port.SetOpen(true);
        QVERIFY(QFileInfo(link).isSymLink() && QFileInfo::exists(VirtualLockPath(link)));
        LastWords::Say();
        QVERIFY(!QFileInfo(link).isSymLink());
        QVERIFY(!QFileInfo::exists(VirtualLockPath(link)));
        rig.port.SetOpen(false);

        rig.port.SetOpen(true);
        TPtyPair later;
        QVERIFY(QFile::remove(link) && QFile::link(later.SlavePath(), link));
        LastWords::Say();
        QCOMPARE(QFile::symLinkTarget(link), later.SlavePath());
        QVERIFY(!QFileInfo::exists(VirtualLockPath(link)));
        rig.port.SetOpen(false);
        QCOMPARE(QFile::symLinkTarget(link), later.SlavePath());
    }

    void staleLinkToAnotherProgramsTerminalIsReplaced()
    {
        // An earlier run ended without closing and left its link; the
        // pseudo-terminal number it points to now belongs to another program.
        TSerialTestSetup setup;
        const QString link = setup.Folder() + QStringLiteral("/rds");
        setup.Map(kPort, QStringLiteral("virtual:") + link);
        TPtyPair other;
        QVERIFY(QFile::link(other.SlavePath(), link));
        termios before{};
        QVERIFY(::tcgetattr(other.Master(), &before) == 0);

        TRig rig;
        QCOMPARE(OpenError(rig.port), QString());
        const QString target = QFile::symLinkTarget(link);
        QVERIFY2(target.startsWith(QStringLiteral("/dev/pts/")) && target != other.SlavePath(), qPrintable(target));

        // What the encoder writes reaches the port, and nothing reaches the
        // other program's terminal, whose settings nobody touched.
        QFile writer(link);
        QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(writer.write("PS=MINE\r"), qint64(8));
        writer.close();
        QTRY_COMPARE(rig.lines, QList<QByteArray>{"PS=MINE"});
        int waiting = -1;
        QVERIFY(::ioctl(other.Master(), FIONREAD, &waiting) == 0);
        QCOMPARE(waiting, 0);
        termios after{};
        QVERIFY(::tcgetattr(other.Master(), &after) == 0);
        QCOMPARE(after.c_lflag, before.c_lflag);
        QCOMPARE(after.c_iflag, before.c_iflag);
    }

    void virtualPortReplacesOnlyItsOwnStaleLink()
    {
        TSerialTestSetup setup;
        const QString link = setup.Folder() + QStringLiteral("/rds");
        setup.Map(kPort, QStringLiteral("virtual:") + link);

        // Left behind by a run that ended abruptly: replaced.
        QVERIFY(QFile::link(QStringLiteral("/dev/pts/987654"), link));
        TApdComPort port;
        port.SetComNumber(kPort);
        port.SetOpen(true);
        QVERIFY(QFile::symLinkTarget(link) != QStringLiteral("/dev/pts/987654"));

        // Served by a live port: busy.
        TApdComPort second;
        second.SetComNumber(kPort);
        QVERIFY(OpenError(second).startsWith(QStringLiteral("ie_Open - device already open")));
        port.SetOpen(false);

        // Anything else is never touched.
        QFile other(link);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("keep me");
        other.close();
        const QString error = OpenError(port);
        QVERIFY2(error.contains(link), qPrintable(error));
        QVERIFY(!port.Open());
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("keep me"));
    }

    void lockFileIsNeverFollowed()
    {
        // A link planted where the lock file goes would have the port create
        // or lock a file of someone else's choosing.
        TSerialTestSetup setup;
        const QString link = setup.Folder() + QStringLiteral("/rds");
        setup.Map(kPort, QStringLiteral("virtual:") + link);
        const QString victim = setup.Folder() + QStringLiteral("/victim");
        QVERIFY(QFile::link(victim, VirtualLockPath(link)));
        TApdComPort port;
        port.SetComNumber(kPort);
        const QString error = OpenError(port);
        QVERIFY2(error.startsWith(QStringLiteral("The virtual port cannot be published at %1").arg(link)),
                 qPrintable(error));
        QVERIFY(!port.Open());
        QVERIFY(!QFileInfo::exists(victim));
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    // ---- status lights

    void lightsFollowThePort()
    {
        TSerialTestSetup setup(60000); // the test makes the ticks itself
        TPtyPair pty;
        setup.Map(kPort, pty.SlavePath());
        TApdComPort port;
        port.SetComNumber(kPort);
        TApdStatusLight lamps[8];
        TApdSLController lights;
        lights.Lights = {&lamps[0], &lamps[1], &lamps[2], &lamps[3], &lamps[4], &lamps[5], &lamps[6], &lamps[7]};
        for (TApdStatusLight& l : lamps)
            l.SetLit(true);
        lights.SetComPort(&port);

        // On while closed: remembered, nothing runs.
        lights.SetMonitoring(true);
        QVERIFY(lights.Monitoring());
        QVERIFY(!lights.Watching());
        port.SetOpen(true);
        QVERIFY(lights.Watching());
        // Opened: all dark, a pseudo-terminal reports no modem lines.
        for (TApdStatusLight& l : lamps)
            QVERIFY(!l.Lit());

        pty.Send("x");
        QTRY_VERIFY(lights.Lights.RXDLight->Lit());
        lights.Tick(); // saw the byte arrive
        QVERIFY(lights.Lights.RXDLight->Lit());
        lights.Tick(); // nothing new: dark
        QVERIFY(!lights.Lights.RXDLight->Lit());
        QVERIFY(!lights.Lights.TXDLight->Lit());

        port.SetOpen(false);
        QVERIFY(!lights.Watching());
        QVERIFY(lights.Monitoring());
        lights.SetMonitoring(false);
        port.SetOpen(true);
        QVERIFY(!lights.Watching());
    }

    void lampColours()
    {
        TApdStatusLight lamp;
        QCOMPARE(lamp.size(), QSize(13, 13));
        QCOMPARE(lamp.LitColor(), QColor(255, 0, 0));
        QCOMPARE(lamp.NotLitColor(), QColor(0, 128, 0));
        lamp.SetLit(true);
        const QImage lit = lamp.grab().toImage();
        QCOMPARE(QColor(lit.pixel(6, 6)).red() > 200, true);
        lamp.SetLit(false);
        const QImage dark = lamp.grab().toImage();
        QVERIFY(QColor(dark.pixel(6, 6)).green() > 100 && QColor(dark.pixel(6, 6)).red() < 100);
    }
};

QTEST_MAIN(TestSerialPort)
#include "test_serialport.moc"
