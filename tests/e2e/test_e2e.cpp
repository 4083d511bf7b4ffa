// The real executable as a new user meets it: copied into a fresh folder
// with its own settings file, started under a private X server, fed through
// a real pseudo-terminal, driven by keyboard, and its settings file read
// back after it closes.
#include "app/FrontPanel.h"
#include "capture/CaptureReader.h"
#include "display/MMLedLabel.h"
#include "platform/base/IniFile.h"
#include "rds/GroupLine.h"
#include "rds/RdsDecoder.h"
#include "rds/RdsGroup.h"
#include "support/NetTestKit.h"
#include "support/ScreenMatch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

const QColor kAqua(0, 255, 255);
const QColor kNavy(0, 0, 128);

// A pseudo-terminal pair; the program opens the slave side as its port.
class Pty {
public:
    Pty()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            slave_ = QString::fromLocal8Bit(ptsname(master_));
        // Hold a slave descriptor so the master never sees a hang-up while
        // the program has the port closed.
        if (!slave_.isEmpty())
            keepOpen_ = ::open(slave_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    }
    ~Pty()
    {
        if (keepOpen_ >= 0)
            ::close(keepOpen_);
        if (master_ >= 0)
            ::close(master_);
    }
    const QString& SlavePath() const { return slave_; }
    bool Write(const QByteArray& bytes) const { return writeAll(master_, bytes); }
    // Whether a program has opened the slave side as its port: it set the
    // line raw, which a fresh terminal is not.
    bool OpenedAsPort() const
    {
        termios t{};
        return keepOpen_ >= 0 && ::tcgetattr(keepOpen_, &t) == 0 && !(t.c_lflag & ICANON);
    }
    // Bytes written to the slave side that wait to be read here.
    int Waiting() const
    {
        int n = -1;
        return ::ioctl(master_, FIONREAD, &n) == 0 ? n : -1;
    }

    static bool writeAll(int fd, const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

private:
    int master_ = -1;
    int keepOpen_ = -1;
    QString slave_;
};

// A private X server on a display number it picks itself: with
// -displayfd the server takes the first free number and writes it to
// standard output once it accepts connections. -noreset: by default the
// server resets when its last client leaves, and a program started during
// the reset may find the display unreachable.
class XServer {
public:
    bool Start()
    {
        proc_.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     QStringLiteral("-noreset")});
        if (!proc_.waitForStarted(5000))
            return false;
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains('\n') && t.elapsed() < 15000 && proc_.state() == QProcess::Running) {
            proc_.waitForReadyRead(200);
            out += proc_.readAllStandardOutput();
        }
        bool ok = false;
        const int n = out.trimmed().toInt(&ok);
        if (ok)
            display_ = QStringLiteral(":%1").arg(n);
        return ok;
    }
    ~XServer() { Stop(); }
    // The display goes away, its clients' connections broken, as when a
    // session ends or its server is killed; the server leaves no lock behind
    // for the next one to take over.
    void Stop()
    {
        proc_.terminate();
        proc_.waitForFinished(3000);
    }
    const QString& Display() const { return display_; }

private:
    QProcess proc_;
    QString display_;
};

class Session {
public:
    explicit Session(const QString& display) : display_(display) { }

    // Runs an X client tool against the private server; returns its output.
    QString Tool(const QString& program, const QStringList& args, int timeoutMs = 10000) const
    {
        QProcess p;
        p.setProcessEnvironment(env());
        p.start(program, args);
        p.waitForFinished(timeoutMs);
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

    QImage Screenshot() const
    {
        QProcess p;
        p.setProcessEnvironment(env());
        p.start(
            QStringLiteral("import"),
            {QStringLiteral("-silent"), QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
        p.waitForFinished(15000);
        return QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
    }

    void Keys(const QStringList& keys) const
    {
        for (const QString& k : keys) {
            Tool(QStringLiteral("xdotool"),
                 {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80"), k});
            QTest::qWait(150);
        }
    }

    void Type(const QString& text) const
    {
        Tool(QStringLiteral("xdotool"),
             {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text});
        QTest::qWait(150);
    }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("DISPLAY"), display_);
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        e.remove(QStringLiteral("QT_SCALE_FACTOR"));
        return e;
    }

private:
    QString display_;
};

using ScreenMatch::Find;

QImage Field(const QByteArray& text, int cells, int step, TLEDFontSize font = fs11x13_bold,
             TLEDAlignment alignment = taLeftJustify)
{
    TMMLEDLABEL led;
    led.SetNumChars(cells);
    led.SetFontSize(font);
    led.SetAlignment(alignment);
    led.SetCaption(text);
    led.SetCurrentStep(step);
    return led.Render(1.0).convertToFormat(QImage::Format_RGB32);
}

// The step an RT frame on screen shows, or -1.
int RtStep(const QImage& shot, const QByteArray& text, QPoint at)
{
    for (int step = 0; step <= text.size(); ++step)
        if (Find(shot, Field(text, 25, step), QRect(at, QSize(1, 1))))
            return step;
    return -1;
}

// The legends over the display (ST ... EON) as the panel paints them, lit
// as given, or as the picture has them.
QImage Legends(const std::optional<TPanelIndicators>& lit)
{
    return TFrontPanel::Render(1.0, lit).copy(QRect(150, 58, 105, 12)).convertToFormat(QImage::Format_RGB32);
}

// Group lines, LF-ended, for PS name (8 characters) of station 3201 with
// TP, TA, AF and the stereo bit, and a 14A group (other networks). Each
// group repeats so that a group lost on the way does not matter.
QByteArray StationGroups(const QByteArray& name)
{
    QByteArray lines;
    for (int round = 0; round < 2; ++round) {
        for (int segment = 0; segment < 4; ++segment) {
            const quint16 b = quint16(0x0400 | 0x10 | 0x08 | (segment == 3 ? 0x04 : 0) | segment);
            const quint16 d = quint16((quint8(name[segment * 2]) << 8) | quint8(name[segment * 2 + 1]));
            lines += FormatGroupLine(MakeGroup(0x3201, b, 0xE205, d)) + '\n';
        }
        lines += FormatGroupLine(MakeGroup(0x3201, 0xE400, 0x2020, 0xD3C2)) + '\n';
    }
    return lines;
}

// Where the legends' top-left corner may stand on the screen: the window
// at 0, 0, below its menu bar.
const QRect kLegendsAt(145, 58, 15, 60);

QString ReadIni(const QString& path, const QString& section, const QString& key)
{
    return TIniFile(path).ReadString(section, key, QStringLiteral("<absent>"));
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QFAIL(qPrintable(
                    QStringLiteral("%1 is not installed (scripts/setup installs it)").arg(QLatin1String(tool))));
        QVERIFY(x_.Start());
    }

    void receiverShowsWhatTheEncoderSendsAndSettingsSurvive()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        Pty pty;
        QVERIFY(!pty.SlavePath().isEmpty());
        const QString exe = folder.filePath(QStringLiteral("dialmira"));
        QVERIFY(QFile::copy(QStringLiteral(DIALMIRA_EXE), exe));
        const QString ini = folder.filePath(QStringLiteral("Sonavix.ini"));
        writeFile(ini,
                  QStringLiteral("; bench receiver\n[Devices]\nCOM5=%1\n\n[Port Settings]\nPort=5\nDTR/DSR=0\n"
                                 "TRS/CTS=0\n\n[Application]\nAutoOpenComPort=1\nLeft=0\nTop=0\nSkinned=0\n"
                                 "Scroll Speed=1000\n")
                      .arg(pty.SlavePath()));

        Session s(x_.Display());
        QProcess app;
        app.setProcessEnvironment(s.env());
        app.setWorkingDirectory(folder.path());
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(exe, {});
        QVERIFY(app.waitForStarted());
        const QString window = waitForWindow(s, &app);
        QVERIFY2(!window.isEmpty(), "the main window did not appear");
        s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        // Lines count once the port is open: the program reads them from
        // then on, inside its open wait as after it.
        QTRY_VERIFY_WITH_TIMEOUT(pty.OpenedAsPort(), 10000);

        // PS and RT as the encoder sends them.
        QVERIFY(pty.Write("PS=DIALMIRA\rTEXT=Bench receiver test\r"));
        const QByteArray rt = " Bench receiver test";
        QImage shot;
        std::optional<QPoint> ps;
        QTRY_VERIFY_WITH_TIMEOUT(
            (shot = s.Screenshot(), ps = Find(shot, Field("DIALMIRA", 8, 0), QRect(150, 60, 20, 80))), 10000);
        const QPoint rtAt = *ps + QPoint(0, 20);
        QVERIFY2(RtStep(shot, rt, rtAt) >= 0, "the RadioText field does not show the received text");
        // Lit dots aqua, unlit navy, on black.
        QCOMPARE(QColor(shot.pixel(*ps + QPoint(1, 1))), QColor(Qt::black));
        QVERIFY(hasColour(shot, QRect(*ps, QSize(92, 17)), kAqua));
        QVERIFY(hasColour(shot, QRect(*ps, QSize(92, 17)), kNavy));

        // Scrolling moves one cell per period: watch the field for a few
        // periods, looking far more often than it steps, and record each new
        // frame. Every change must be one step on (the blank frame after the
        // last character counts as step L, followed by step 1), and the
        // changes must come one period apart.
        QList<std::pair<qint64, int>> frames; // when first seen, step
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 4600) {
            const int step = RtStep(s.Screenshot(), rt, rtAt);
            if (step >= 0 && (frames.isEmpty() || frames.last().second != step))
                frames.append({t.elapsed(), step});
        }
        QVERIFY2(frames.size() >= 4, "the RadioText does not scroll");
        for (qsizetype i = 1; i < frames.size(); ++i)
            QCOMPARE((frames[i].second - frames[i - 1].second + int(rt.size())) % int(rt.size()), 1);
        const double period = double(frames.last().first - frames[1].first) / double(frames.size() - 2);
        QVERIFY2(period > 700 && period < 1300, qPrintable(QStringLiteral("one step every %1 ms").arg(period)));

        // The echo: one terminal row per line received.
        const QRect terminal(*ps + QPoint(-155 + 15, -70 + 186), QSize(572, 207));
        QCOMPARE(textRows(shot, terminal), 2);

        // Lamps in the plain look: dark (green) with nothing arriving,
        // RX red while bytes pour in.
        const QPoint lamps = *ps + QPoint(-155, -70 + 434 - 41 + 16);
        QVERIFY(isGreen(QColor(shot.pixel(lamps + QPoint(15 + 6, 6)))));
        QVERIFY(rxLitWhileStreaming(s, pty, lamps + QPoint(112 + 6, 6)));

        // Keyboard: hide and show the terminal.
        const int tall = windowHeight(s, window);
        s.Keys({QStringLiteral("ctrl+t")});
        QTRY_VERIFY_WITH_TIMEOUT(windowHeight(s, window) < tall - 150, 5000);
        s.Keys({QStringLiteral("ctrl+t")});
        QTRY_COMPARE_WITH_TIMEOUT(windowHeight(s, window), tall, 5000);

        // Scrolling PS on; scroll speed 4 cps; frequency 98.5.
        s.Keys({QStringLiteral("alt+e"), QStringLiteral("Down"), QStringLiteral("Return")});
        s.Keys({QStringLiteral("alt+e"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Down"),
                QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        s.Keys({QStringLiteral("alt+e"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                QStringLiteral("Return")});
        const QString query = waitForWindow(s, nullptr, QStringLiteral("^Update Frequency$"));
        QVERIFY2(!query.isEmpty(), "the frequency dialog did not appear");
        s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), query});
        s.Type(QStringLiteral("98.5"));
        s.Keys({QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(Find(s.Screenshot(), Field("98.5", 5, 0, fs11x13, taRightJustify),
                                      QRect(*ps + QPoint(220, 0), QSize(1, 1))),
                                 5000);

        // Exit through the File menu; the settings are written at close.
        // Without a window manager nobody hands the focus back after a
        // dialog closes, so the test does.
        s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        s.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitCode(), 0);

        const QString A = QStringLiteral("Application"), P = QStringLiteral("Port Settings");
        const QList<std::pair<QString, QString>> app_ = {{QStringLiteral("Dynamic PS"), QStringLiteral("1")},
                                                         {QStringLiteral("Scroll Speed"), QStringLiteral("250")},
                                                         {QStringLiteral("ShowRadioText"), QStringLiteral("1")},
                                                         {QStringLiteral("MonitorNum"), QStringLiteral("0")},
                                                         {QStringLiteral("Top"), QStringLiteral("0")},
                                                         {QStringLiteral("Left"), QStringLiteral("0")},
                                                         {QStringLiteral("ShowTerminal"), QStringLiteral("1")},
                                                         {QStringLiteral("AutoOpenComPort"), QStringLiteral("1")},
                                                         {QStringLiteral("Skinned"), QStringLiteral("0")},
                                                         {QStringLiteral("StnFreq"), QStringLiteral("98.5")}};
        for (const auto& [key, value] : app_)
            QCOMPARE(ReadIni(ini, A, key), value);
        QCOMPARE(TIniFile(ini).ReadSection(A).size(), app_.size());
        const QList<std::pair<QString, QString>> port = {{QStringLiteral("Port"), QStringLiteral("5")},
                                                         {QStringLiteral("BaudRate"), QStringLiteral("9600")},
                                                         {QStringLiteral("Parity"), QStringLiteral("0")},
                                                         {QStringLiteral("Data Bits"), QStringLiteral("8")},
                                                         {QStringLiteral("Stop Bits"), QStringLiteral("1")},
                                                         {QStringLiteral("DTR/DSR"), QStringLiteral("0")},
                                                         {QStringLiteral("TRS/CTS"), QStringLiteral("0")},
                                                         {QStringLiteral("Software Transmit"), QStringLiteral("0")},
                                                         {QStringLiteral("Software Receive"), QStringLiteral("0")},
                                                         {QStringLiteral("Xon Char"), QStringLiteral("17")},
                                                         {QStringLiteral("Xoff Char"), QStringLiteral("19")}};
        for (const auto& [key, value] : port)
            QCOMPARE(ReadIni(ini, P, key), value);
        QCOMPARE(ReadIni(ini, QStringLiteral("Devices"), QStringLiteral("COM5")), pty.SlavePath());
        QVERIFY(readFile(ini).startsWith("; bench receiver\n[Devices]\n"));
    }

    void virtualPortNeedsNoHardware()
    {
        QTemporaryDir folder;
        const QString link = folder.filePath(QStringLiteral("encoder"));
        const Session s(x_.Display());
        QProcess app;
        startOnPort(app, folder, 7, QStringLiteral("virtual:") + link);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 10000);

        const int fd = ::open(link.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
        QVERIFY(fd >= 0);
        QVERIFY(Pty::writeAll(fd, "DPS=VIRTUAL\r"));
        ::close(fd);
        QTRY_VERIFY_WITH_TIMEOUT(Find(s.Screenshot(), Field("VIRTUAL", 8, 0), QRect(150, 60, 20, 80)), 10000);

        s.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
        QVERIFY(app.waitForFinished(10000));
        QVERIFY2(!QFileInfo(link).isSymLink(), "closing the port leaves its link behind");
    }

    // A playout system's TCP output pointed at the port shows on the radio
    // as an encoder's serial line would; closing lets the sender go and
    // stops listening.
    void networkPortNeedsNoCable()
    {
        QTemporaryDir folder;
        const uint16_t port = Net::FreePort();
        const Session s(x_.Display());
        QProcess app;
        startOnPort(app, folder, 45, QStringLiteral("tcp:%1").arg(port));

        Net::TTcpSender playout(port);
        QVERIFY(playout.Send("DPS=NETWORK\r"));
        QTRY_VERIFY_WITH_TIMEOUT(Find(s.Screenshot(), Field("NETWORK", 8, 0), QRect(150, 60, 20, 80)), 10000);

        s.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitCode(), 0);
        QVERIFY(playout.ClosedByPort());
        QVERIFY(!Net::SomethingListens(port));
    }

    // Groups over a real UDP socket: the PS decoded on the LED field and
    // the indicators lit by the data on screen; closed, the picture again.
    void aGroupsPortLightsThePanelByTheData()
    {
        QTemporaryDir folder;
        const uint16_t port = Net::FreePort(SOCK_DGRAM);
        const Session s(x_.Display());
        QProcess app;
        startOnPort(app, folder, 47, QStringLiteral("groups:udp:127.0.0.1:%1").arg(port));
        QTRY_VERIFY_WITH_TIMEOUT(Find(s.Screenshot(), Legends(TPanelIndicators{}), kLegendsAt), 10000);

        Net::SendDatagram(port, "<hex data>\n");
        Net::SendDatagram(port, StationGroups("ON AIR  "));
        QTRY_VERIFY_WITH_TIMEOUT(Find(s.Screenshot(), Field("ON AIR  ", 8, 0), QRect(150, 60, 20, 80)), 10000);
        // The RDS legend goes out two seconds after the last group: the
        // station goes on sending while the screen is looked at.
        const auto litWhileSending = [&] {
            Net::SendDatagram(port, StationGroups("ON AIR  "));
            return bool(
                Find(s.Screenshot(), Legends(TPanelIndicators{true, true, true, true, true, true}), kLegendsAt));
        };
        QTRY_VERIFY_WITH_TIMEOUT(litWhileSending(), 10000);

        s.Keys({QStringLiteral("alt+f"), QStringLiteral("l")}); // C&lose COM Port
        QTRY_VERIFY_WITH_TIMEOUT(Find(s.Screenshot(), Legends(std::nullopt), kLegendsAt), 10000);
        // A stop signal runs the stop sequence as File > Exit does.
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitCode(), SIGTERM);
        const QString ini = folder.filePath(QStringLiteral("Sonavix.ini"));
        QCOMPARE(ReadIni(ini, QStringLiteral("Application"), QStringLiteral("Receiver Text Rule")),
                 QStringLiteral("<absent>"));
    }

    // Groups through a pseudo-terminal; the text rule picked in the Edit
    // menu shows a PS segment by segment, and is kept.
    void aGroupsPortOnAPtyTakesTheTextRuleFromTheMenu()
    {
        QTemporaryDir folder;
        Pty pty;
        const Session s(x_.Display());
        QProcess app;
        startOnPort(app, folder, 48, QStringLiteral("groups:") + pty.SlavePath());
        QTRY_VERIFY_WITH_TIMEOUT(pty.OpenedAsPort(), 10000);
        QVERIFY(pty.Write(StationGroups("RADIO 7 ")));
        QTRY_VERIFY_WITH_TIMEOUT(Find(s.Screenshot(), Field("RADIO 7 ", 8, 0), QRect(150, 60, 20, 80)), 10000);

        // Edit > Receiver Text Rule > As Received: the seventh item of the menu.
        s.Keys({QStringLiteral("alt+e"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right"),
                QStringLiteral("Down"), QStringLiteral("Return")});
        // A new station: its first segment shows at once, as an older radio shows it.
        QVERIFY(pty.Write(FormatGroupLine(MakeGroup(0x3202, 0x0408, 0xE0CD, 0x4E45)) + "\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(Find(s.Screenshot(), Field("NE      ", 8, 0), QRect(150, 60, 20, 80)), 10000);

        s.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(ReadIni(folder.filePath(QStringLiteral("Sonavix.ini")), QStringLiteral("Application"),
                         QStringLiteral("Receiver Text Rule")),
                 QStringLiteral("as received"));
    }

    // More senders than the descriptor limit leaves room for: those beyond
    // it are refused, and the window keeps the descriptors it needs. A resize
    // (hiding the terminal) asks the X server for a new shared image, whose
    // descriptor has to fit; then File > Exit must still close the program.
    void aNetworkPortOutOfDescriptorsLeavesTheWindowWorking_data()
    {
        QTest::addColumn<int>("limit"); // RLIMIT_NOFILE, soft and hard
        QTest::newRow("limit 40") << 40;
        QTest::newRow("limit 64") << 64;
    }
    void aNetworkPortOutOfDescriptorsLeavesTheWindowWorking()
    {
        QFETCH(int, limit);
        QTemporaryDir folder;
        const uint16_t port = Net::FreePort();
        const Session s(x_.Display());
        QProcess app;
        app.setChildProcessModifier([limit] {
            const rlimit r{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_NOFILE, &r);
        });
        startOnPort(app, folder, 45, QStringLiteral("tcp:%1").arg(port), QProcess::ForwardedOutputChannel);
        const QString window = waitForWindow(s, &app);
        QTRY_VERIFY_WITH_TIMEOUT(Net::SomethingListens(port), 10000);

        // Connected at once, as a burst: they wait in the listener's queue.
        std::vector<std::unique_ptr<Net::TTcpSender>> senders;
        for (int i = 0; i < 45; ++i) {
            senders.push_back(std::make_unique<Net::TTcpSender>(port));
            QVERIFY(senders.back()->Send("PS=S" + QByteArray::number(i) + '\r'));
        }
        // Taken in the order they came: the last one is refused last.
        QTRY_VERIFY_WITH_TIMEOUT(senders.back()->ClosedByPort(), 10000);
        const auto taken = std::count_if(senders.begin(), senders.end(), [](auto& s) { return !s->ClosedByPort(); });
        const auto in = std::find_if(senders.begin(), senders.end(), [](auto& s) { return !s->ClosedByPort(); });
        if (in != senders.end()) { // where there was room, a sender is heard
            QVERIFY((*in)->Send("PS=ROOM\r"));
            QTRY_VERIFY_WITH_TIMEOUT(Find(s.Screenshot(), Field("ROOM", 8, 0), QRect(150, 60, 20, 80)), 10000);
        }

        const int tall = windowHeight(s, window);
        s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        s.Keys({QStringLiteral("ctrl+t")});
        QTRY_VERIFY_WITH_TIMEOUT(windowHeight(s, window) < tall - 150, 5000);
        s.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
        QVERIFY2(app.waitForFinished(10000), "File > Exit did not close the program");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        for (auto& sender : senders)
            QVERIFY(sender->ClosedByPort());

        // The refusals are said once, then counted.
        const QStringList said = QString::fromLocal8Bit(app.readAllStandardError()).split(u'\n');
        const QStringList refused = said.filter(QStringLiteral("refused a connection from 127.0.0.1:"));
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused[0].contains(QLatin1String("too few file descriptors left")), qPrintable(refused[0]));
        const QStringList counted = said.filter(QStringLiteral("more connections"));
        QCOMPARE(counted.size(), 1);
        // The probes that waited for the port to listen may count too.
        const int more = counted[0].section(QStringLiteral("refused "), 1).section(u' ', 0, 0).toInt();
        QVERIFY2(more >= 45 - taken - 1, qPrintable(counted[0]));
    }

    // A logout, kill or Ctrl+C closes the window as File > Exit does: port
    // closed, settings written, link removed; then the program ends as the
    // signal would have ended it.
    void stopSignalsRunTheStopSequence_data()
    {
        QTest::addColumn<int>("sig");
        QTest::addColumn<bool>("portOpen"); // opened at start: the signal comes during the open wait
        QTest::newRow("SIGTERM, port open") << int(SIGTERM) << true;
        QTest::newRow("SIGINT, port closed") << int(SIGINT) << false;
        QTest::newRow("SIGHUP, port open") << int(SIGHUP) << true;
    }
    void stopSignalsRunTheStopSequence()
    {
        QFETCH(int, sig);
        QFETCH(bool, portOpen);
        QTemporaryDir folder;
        const QString link = folder.filePath(QStringLiteral("encoder"));
        const QString ini = folder.filePath(QStringLiteral("Sonavix.ini"));
        QProcess app;
        startVirtual(app, folder, portOpen);
        if (portOpen) // the signal comes while the port settles, before the window shows
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 10000);
        else
            QVERIFY(!waitForWindow(Session(x_.Display()), &app).isEmpty());

        ::kill(pid_t(app.processId()), sig);
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::CrashExit);
        QCOMPARE(app.exitCode(), sig);
        QVERIFY2(!QFileInfo(link).isSymLink(), "the link stays behind");
        QVERIFY(!QFileInfo::exists(link + QStringLiteral(".lock")));
        QCOMPARE(ReadIni(ini, QStringLiteral("Application"), QStringLiteral("StnFreq")), QStringLiteral("104.7"));
        QCOMPARE(ReadIni(ini, QStringLiteral("Port Settings"), QStringLiteral("BaudRate")), QStringLiteral("9600"));
    }

    void secondSignalWhileClosingEndsAtOnce()
    {
        QTemporaryDir folder;
        const QString link = folder.filePath(QStringLiteral("encoder"));
        const QString ini = folder.filePath(QStringLiteral("Sonavix.ini"));
        QProcess app;
        startVirtual(app, folder, true);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 10000);
        ::kill(pid_t(app.processId()), SIGTERM);
        // The link goes as the port closes; the close wait follows, and only
        // then are the settings written.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo(link).isSymLink(), 10000);
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::CrashExit);
        QCOMPARE(app.exitCode(), int(SIGTERM));
        QCOMPARE(ReadIni(ini, QStringLiteral("Application"), QStringLiteral("StnFreq")), QStringLiteral("<absent>"));
    }

    // A run that is killed leaves its link; by the next start the
    // pseudo-terminal it names may be another program's. The next start
    // takes the port over without touching that terminal.
    void linkLeftByAKilledRunIsReplaced()
    {
        QTemporaryDir folder;
        const QString link = folder.filePath(QStringLiteral("encoder"));
        {
            QProcess first;
            startVirtual(first, folder, true);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(link).isSymLink(), 10000);
            ::kill(pid_t(first.processId()), SIGKILL);
            QVERIFY(first.waitForFinished(10000));
        }
        QVERIFY(QFileInfo(link).isSymLink());
        Pty other;
        QVERIFY(QFile::remove(link) && QFile::link(other.SlavePath(), link));

        QProcess app;
        startVirtual(app, folder, true);
        // The link is briefly absent while it is replaced: wait for the new one.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::symLinkTarget(link).startsWith(QStringLiteral("/dev/pts/")) &&
                                     QFile::symLinkTarget(link) != other.SlavePath(),
                                 10000);
        const int fd = ::open(link.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
        QVERIFY(fd >= 0);
        QVERIFY(Pty::writeAll(fd, "DPS=AGAIN\r"));
        ::close(fd);
        Session s(x_.Display());
        QTRY_VERIFY_WITH_TIMEOUT(Find(s.Screenshot(), Field("AGAIN", 8, 0), QRect(150, 60, 20, 80)), 10000);
        QCOMPARE(other.Waiting(), 0);

        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(10000));
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    void noDisplayIsOneClearLine()
    {
        QTemporaryDir folder;
        const QString exe = folder.filePath(QStringLiteral("dialmira"));
        QVERIFY(QFile::copy(QStringLiteral(DIALMIRA_EXE), exe));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            env.remove(QString::fromLatin1(name));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(exe, {});
        QVERIFY(app.waitForFinished(20000));
        const QString said = QString::fromLocal8Bit(app.readAllStandardError()).trimmed();
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        QVERIFY2(!said.contains(u'\n'), qPrintable(said));
        QVERIFY2(said.startsWith(QLatin1String("dialmira: ")), qPrintable(said));
        QVERIFY2(said.contains(QLatin1String("no display to show the window on")) &&
                     said.contains(QLatin1String("Set DISPLAY")),
                 qPrintable(said));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("Sonavix.ini"))));
    }

    // Trying Dialmira without hardware is one command: it says where to
    // write, and what is written there shows on the radio.
    void tryingWithoutHardwareIsOneCommand()
    {
        Session s(x_.Display());
        QProcess run;
        QProcessEnvironment env = s.env();
        env.insert(QStringLiteral("DIALMIRA_BUILD_DIR"), QFileInfo(QStringLiteral(DIALMIRA_EXE)).path());
        run.setProcessEnvironment(env);
        run.start(QStringLiteral(DIALMIRA_SCRIPTS "/run-virtual"), {});
        QVERIFY(run.waitForStarted());
        QString told;
        QTRY_VERIFY_WITH_TIMEOUT((told += QString::fromLocal8Bit(run.readAllStandardOutput())).contains(u'>'), 10000);
        const QString link = told.section(QStringLiteral("> "), -1).section(u'\n', 0, 0).trimmed();
        QVERIFY2(link.startsWith(u'/'), qPrintable(told));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::symLinkTarget(link).startsWith(QStringLiteral("/dev/pts/")), 10000);
        const int fd = ::open(link.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
        QVERIFY(fd >= 0);
        QVERIFY(Pty::writeAll(fd, "DPS=TRY IT\r"));
        ::close(fd);
        // A first start: the window stands centred on the screen.
        const QPoint at = windowPosition(s, waitForWindow(s));
        QTRY_VERIFY_WITH_TIMEOUT(
            Find(s.Screenshot(), Field("TRY IT", 8, 0), QRect(at + QPoint(150, 60), QSize(20, 80))), 10000);

        // Asked to stop, the program closes as File > Exit does and its
        // folder goes with it.
        const QString folder = QFileInfo(link).path();
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Sonavix.ini")));
        ::kill(pid_t(run.processId()), SIGTERM);
        QVERIFY(run.waitForFinished(10000));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // What one run received is captured as it arrived, byte for byte, and
    // a second run that replays the capture, with no port, shows it again
    // and captures the very same lines.
    // Two stations watched side by side: two copies of one program, each on
    // a settings file of its own named in its caption, one on a port given
    // for the run only. What the terminal shows is copied to the X
    // clipboard, where another program reads it.
    void twoStationsSideBySide()
    {
        QTemporaryDir folder;
        Pty ptyA, ptyB;
        const QString exe = folder.filePath(QStringLiteral("dialmira"));
        QVERIFY(QFile::copy(QStringLiteral(DIALMIRA_EXE), exe));
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("bench")));
        const QString own = folder.filePath(QStringLiteral("Sonavix.ini"));
        const QString a = folder.filePath(QStringLiteral("bench/a.ini")), b = folder.filePath(QStringLiteral("b.ini"));
        writeFile(own, QStringLiteral("; the copy's own\n"));
        writeFile(a,
                  QStringLiteral("[Devices]\nCOM5=%1\n[Port Settings]\nPort=3\n[Application]\nLeft=0\nTop=0\n"
                                 "Skinned=0\n")
                      .arg(ptyA.SlavePath()));
        writeFile(b,
                  QStringLiteral("[Devices]\nCOM6=%1\n[Port Settings]\nPort=6\n[Application]\nAutoOpenComPort=1\n"
                                 "Left=0\nTop=300\nStatusLine=1\n")
                      .arg(ptyB.SlavePath()));
        const Session s(x_.Display());
        QProcess appA, appB;
        for (QProcess* app : {&appA, &appB}) {
            app->setProcessEnvironment(s.env());
            app->setProcessChannelMode(QProcess::ForwardedChannels);
            // Relative names count from the folder it is started in.
            app->setWorkingDirectory(folder.path());
        }
        appA.start(exe, {QStringLiteral("--settings"), QStringLiteral("bench/a.ini"), QStringLiteral("--port=5")});
        appB.start(exe, {QStringLiteral("--settings=") + b});
        const QString windowA = waitForWindow(s, &appA, QStringLiteral("^ Dialmira - %1$").arg(a));
        const QString windowB = waitForWindow(s, &appB, QStringLiteral("^ Dialmira - %1$").arg(b));
        QVERIFY(!windowA.isEmpty() && !windowB.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(ptyA.OpenedAsPort() && ptyB.OpenedAsPort(), 10000);
        QVERIFY(ptyA.Write("PS=STATIONA\r"));
        QVERIFY(ptyB.Write("PS=STATIONB\r"));

        for (const auto& [window, line] : {std::pair{windowA, QStringLiteral("PS=STATIONA\n")},
                                           std::pair{windowB, QStringLiteral("PS=STATIONB\n")}}) {
            s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            QTRY_VERIFY_WITH_TIMEOUT(
                (s.Keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}),
                 s.Tool(QStringLiteral("xclip"),
                        {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")}) +
                         u'\n' ==
                     line),
                10000);
        }
        for (const auto& [window, app] : {std::pair{windowA, &appA}, std::pair{windowB, &appB}}) {
            s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            s.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
            QVERIFY(app->waitForFinished(10000));
            QCOMPARE(app->exitCode(), 0);
        }
        // The run's port was not saved; each file kept its own choices, and
        // the copy's own file was not touched.
        QCOMPARE(ReadIni(a, QStringLiteral("Port Settings"), QStringLiteral("Port")), QStringLiteral("3"));
        QCOMPARE(ReadIni(a, QStringLiteral("Application"), QStringLiteral("StatusLine")), QStringLiteral("<absent>"));
        QCOMPARE(ReadIni(b, QStringLiteral("Application"), QStringLiteral("StatusLine")), QStringLiteral("1"));
        QCOMPARE(readFile(own), QByteArray("; the copy's own\n"));
    }

    void captureAndReplayGiveTheSameLines()
    {
        QTemporaryDir folder;
        Pty pty;
        const QString exe = folder.filePath(QStringLiteral("dialmira"));
        QVERIFY(QFile::copy(QStringLiteral(DIALMIRA_EXE), exe));
        const QString ini = folder.filePath(QStringLiteral("Sonavix.ini"));
        writeFile(ini,
                  QStringLiteral("[Devices]\nCOM5=%1\n[Port Settings]\nPort=5\n[Application]\nAutoOpenComPort=1\n"
                                 "Left=0\nTop=0\nSkinned=0\n")
                      .arg(pty.SlavePath()));
        const QString first = folder.filePath(QStringLiteral("first.cap"));
        const QList<QByteArray> lines = {"PS=CAPTURED", "TEXT=Replayed on the bench", "\nPS=CR LF sender",
                                         QByteArray("\nRT1=a\0b\xff", 9), "\n  blanks  "};
        Session s(x_.Display());
        {
            QProcess app;
            app.setProcessEnvironment(s.env());
            app.setProcessChannelMode(QProcess::ForwardedChannels);
            app.start(exe, {QStringLiteral("--capture"), first});
            QVERIFY(app.waitForStarted());
            const QString window = waitForWindow(s, &app);
            QVERIFY(!window.isEmpty());
            s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
            // Sent again and again until a whole round is in the file: the
            // port opens and flushes its input meanwhile. The file is written
            // within a second of a line's arrival, while the program runs.
            const QByteArray round("PS=CAPTURED\rTEXT=Replayed on the bench\r\nPS=CR LF sender\r\nRT1=a\0b\xff\r\n"
                                   "  blanks  \r",
                                   78);
            QTRY_VERIFY_WITH_TIMEOUT((pty.Write(round), endsWith(capturedData(first), lines)), 15000);
            s.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
            QVERIFY(app.state() == QProcess::NotRunning || app.waitForFinished(10000));
            QCOMPARE(app.exitCode(), 0);
        }
        // Rounds that came whole after the port settled: every line exact.
        const QList<QByteArray> got = capturedData(first);
        QVERIFY(endsWith(got, lines));
        QVERIFY(readFile(first).contains(" COM5 \"PS=CAPTURED\"\n"));
        QVERIFY(readFile(first).contains(" COM5 \"\\nRT1=a\\x00b\\xFF\"\n"));
        QCOMPARE(capturedPorts(first), QList<int>(got.size(), 5));

        // A line spoilt by hand is skipped and named; the rest is replayed
        // into a window whose port stays closed.
        QFile spoil(first);
        QVERIFY(spoil.open(QIODevice::Append));
        spoil.write("PS=NOT CAPTURED\n");
        spoil.close();
        const int spoilt = int(readFile(first).count('\n'));
        writeFile(ini, QStringLiteral("[Application]\nLeft=0\nTop=0\nSkinned=0\n"));
        const QString second = folder.filePath(QStringLiteral("second.cap"));
        QProcess app;
        app.setProcessEnvironment(s.env());
        app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        app.start(exe,
                  {QStringLiteral("--replay"), first, QStringLiteral("--speed"), QStringLiteral("0"),
                   QStringLiteral("--capture"), second});
        QVERIFY(app.waitForStarted());
        const QString window = waitForWindow(s, &app);
        QVERIFY(!window.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(Find(s.Screenshot(), Field("CAPTURED", 8, 0), QRect(150, 60, 20, 80)), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(capturedData(second).size() == capturedData(first).size(), 5000);
        s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        s.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
        // Without a port to close it may be gone before the keys are done.
        QVERIFY(app.state() == QProcess::NotRunning || app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(app.readAllStandardError()).trimmed().section(u'\n', -2),
                 QStringLiteral("dialmira: %1:%2: the time is not of the form 2026-12-13T14:03:07.123+01:00; "
                                "line skipped\n"
                                "dialmira: %1: replay finished: %3 lines handed over, 1 skipped")
                     .arg(first)
                     .arg(spoilt)
                     .arg(spoilt - 1));
        QCOMPARE(capturedData(second), capturedData(first));
        QCOMPARE(capturedPorts(second), capturedPorts(first));
    }

    void aCaptureFileThatCannotBeOpenedStopsTheStart()
    {
        QTemporaryDir folder;
        Session s(x_.Display());
        QProcess app;
        app.setProcessEnvironment(s.env());
        app.setWorkingDirectory(folder.path());
        app.start(QStringLiteral(DIALMIRA_EXE), {QStringLiteral("--capture"), QStringLiteral("missing/night.cap")});
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitCode(), 1);
        QVERIFY(app.readAllStandardError().endsWith(
            "dialmira: cannot open the capture file 'missing/night.cap': No such file or directory\n"));
        QVERIFY(app.readAllStandardOutput().isEmpty());
    }

    // However Dialmira ends, short of SIGKILL, the lines it captured are in
    // the file and a virtual port leaves neither its link nor its lock.
    // The lines are handed over by a replay, all at once, so that none has
    // reached the file yet (that takes up to a second) when the end comes.
    void capturedLinesAndTheLinkOutliveEveryEnd_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("signal"); // ended by this signal; 0: exited
        QTest::addColumn<int>("status"); // the exit status, when it exited
        QTest::newRow("a second SIGINT while closing") << "second SIGINT" << int(SIGINT) << 0;
        QTest::newRow("the display goes away") << "display lost" << 0 << 1;
        QTest::newRow("a crash") << "SIGSEGV" << 0 << 128 + SIGSEGV;
    }
    void capturedLinesAndTheLinkOutliveEveryEnd()
    {
        QFETCH(QString, end);
        QFETCH(int, signal);
        QFETCH(int, status);
        XServer own; // the display this run may take away
        QVERIFY(own.Start());
        QTemporaryDir folder;
        const QString link = folder.filePath(QStringLiteral("encoder"));
        const QString schedule = folder.filePath(QStringLiteral("schedule.cap"));
        const QString capture = folder.filePath(QStringLiteral("night.cap"));
        const QList<QByteArray> lines = writeSchedule(schedule, 20);
        QProcess app;
        startVirtual(app, folder, true,
                     {QStringLiteral("--replay"), schedule, QStringLiteral("--speed"), QStringLiteral("0"),
                      QStringLiteral("--capture"), capture},
                     own.Display(), true);
        QByteArray said;
        QVERIFY(waitForSaid(app, said, "replay finished: 20 lines handed over"));
        QVERIFY(QFileInfo(link).isSymLink());

        const pid_t pid = pid_t(app.processId());
        if (end == QLatin1String("second SIGINT")) {
            ::kill(pid, SIGINT);
            // The link goes as the port closes; the close wait follows.
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo(link).isSymLink(), 10000);
            ::kill(pid, SIGINT);
        } else if (end == QLatin1String("display lost")) {
            own.Stop();
        } else {
            ::kill(pid, SIGSEGV);
        }
        QVERIFY(app.state() == QProcess::NotRunning || app.waitForFinished(10000));
        if (signal) {
            QCOMPARE(app.exitStatus(), QProcess::CrashExit);
            QCOMPARE(app.exitCode(), signal);
        } else {
            QCOMPARE(app.exitStatus(), QProcess::NormalExit);
            QCOMPARE(app.exitCode(), status);
        }
        QCOMPARE(capturedData(capture), lines);
        QVERIFY2(!QFileInfo(link).isSymLink(), "the link stays behind");
        QVERIFY2(!QFileInfo::exists(link + QStringLiteral(".lock")), "the lock stays behind");
    }

    // A stop signal while the box of a failed close is up closes the box
    // and runs the close again; when that fails too, Dialmira says why it
    // stays, on standard error as well as in the box.
    void aStopSignalWhileTheCloseBoxIsUpIsNotLost()
    {
        QTemporaryDir folder;
        const QString exe = folder.filePath(QStringLiteral("dialmira"));
        QVERIFY(QFile::copy(QStringLiteral(DIALMIRA_EXE), exe));
        // A folder where the settings file belongs: no write can succeed,
        // not even root's.
        const QString ini = folder.filePath(QStringLiteral("Sonavix.ini"));
        QVERIFY(QDir().mkpath(ini));
        const Session s(x_.Display());
        QProcess app;
        app.setProcessEnvironment(s.env());
        app.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        app.start(exe, {});
        QVERIFY(app.waitForStarted());
        const QString window = waitForWindow(s, &app);
        QVERIFY(!window.isEmpty());
        s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        s.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
        const QString box = waitForWindow(s, &app, QStringLiteral("^Dialmira$"));
        QVERIFY2(!box.isEmpty(), "no box says the settings cannot be written");

        ::kill(pid_t(app.processId()), SIGTERM);
        QByteArray said;
        QVERIFY(waitForSaid(app, said,
                            "dialmira: SIGTERM asked Dialmira to end, but the window stays open: Unable to write "
                            "to " +
                                ini.toLocal8Bit() + "\n"));
        QString again;
        QTRY_VERIFY_WITH_TIMEOUT((again = waitForWindow(s, &app, QStringLiteral("^Dialmira$"))) != box, 10000);
        QVERIFY(!again.isEmpty());
        QCOMPARE(app.state(), QProcess::Running);

        // Mended, the box acknowledged, File > Exit: the settings are written
        // and Dialmira ends as the signal asked.
        QVERIFY(QDir().rmdir(ini));
        s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), again});
        s.Keys({QStringLiteral("Return")});
        s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        s.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
        QVERIFY(app.state() == QProcess::NotRunning || app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::CrashExit);
        QCOMPARE(app.exitCode(), int(SIGTERM));
        QCOMPARE(ReadIni(ini, QStringLiteral("Application"), QStringLiteral("StnFreq")), QStringLiteral("104.7"));
    }

    // -style is Qt's option and chooses the look; Fusion only when none is
    // given. The port options dialog shows the difference in its controls.
    void theStyleGivenIsTheStyleUsed()
    {
        const QImage fusion = portOptionsLook({});
        QVERIFY(!fusion.isNull());
        QCOMPARE(portOptionsLook({QStringLiteral("-style"), QStringLiteral("fusion")}), fusion);
        const QImage windows = portOptionsLook({QStringLiteral("-style"), QStringLiteral("windows")});
        QVERIFY(!windows.isNull());
        QVERIFY2(windows != fusion, "-style windows looks as Fusion does");
        QCOMPARE(portOptionsLook({QStringLiteral("-style=windows")}), windows);
    }

    // The command line as the real program reads it: every option read
    // before any is acted on, "--" ends the options, mistakes found before
    // the display is looked for, one name in every message, a failed write
    // of the answer not taken for success.
    void commandLineAnswersAndMistakes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("full");    // standard output is /dev/full
        QTest::addColumn<int>("status");   // exit status
        QTest::addColumn<QString>("said"); // all of standard error
        const QString hint = QStringLiteral("Try 'dialmira --help' for more information.\n");
        QTest::newRow("--version") << QStringList{"--version"} << false << 0 << "";
        QTest::newRow("--version, then a mistake")
            << QStringList{"--version", "--bogus"} << false << 2 << "dialmira: unknown option '--bogus'\n" + hint;
        QTest::newRow("a mistake, then --version")
            << QStringList{"--bogus", "--version"} << false << 2 << "dialmira: unknown option '--bogus'\n" + hint;
        QTest::newRow("--help, then --speed without --replay")
            << QStringList{"--help", "--speed", "2"} << false << 2
            << "dialmira: option '--speed' needs '--replay FILE'\n" + hint;
        QTest::newRow("-- ends the options")
            << QStringList{"--", "--help"} << false << 2 << "dialmira: unexpected argument '--help'\n" + hint;
        QTest::newRow("one file to capture and replay, no display")
            << QStringList{"--capture", "a.cap", "--replay", "a.cap"} << false << 2
            << "dialmira: '--capture' and '--replay' name the same file 'a.cap'\n" + hint;
        QTest::newRow("one file for the groups and the capture, no display")
            << QStringList{"--groups-out", "a.txt", "--capture", "./a.txt"} << false << 2
            << "dialmira: '--groups-out' and '--capture' name the same file 'a.txt'\n" + hint;
        QTest::newRow("-platform= without a name")
            << QStringList{"-platform="} << false << 2 << "dialmira: option '-platform' needs a value (NAME)\n" + hint;
        QTest::newRow("--help to a full disk")
            << QStringList{"--help"} << true << 1 << "dialmira: cannot write the help: No space left on device\n";
        QTest::newRow("--version to a full disk")
            << QStringList{"--version"} << true << 1 << "dialmira: cannot write the version: No space left on device\n";
    }
    void commandLineAnswersAndMistakes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, full);
        QFETCH(int, status);
        QFETCH(QString, said);
        QTemporaryDir folder;
        QProcess app;
        app.setProcessEnvironment(withoutDisplay());
        app.setWorkingDirectory(folder.path());
        if (full)
            app.setStandardOutputFile(QStringLiteral("/dev/full"));
        app.start(QStringLiteral(DIALMIRA_EXE), arguments);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromLocal8Bit(app.readAllStandardError()), said);
        QCOMPARE(app.exitCode(), status);
        QVERIFY(QDir(folder.path()).isEmpty()); // no file made
    }

    // Qt's options take their value after '=' as ours do.
    void platformWithEqualsIsTheOneUsed()
    {
        QTemporaryDir folder;
        const QString schedule = folder.filePath(QStringLiteral("schedule.cap"));
        writeSchedule(schedule, 3);
        QProcess app;
        app.setProcessEnvironment(withoutDisplay());
        app.setWorkingDirectory(folder.path());
        app.start(QStringLiteral(DIALMIRA_EXE),
                  {QStringLiteral("-platform=offscreen"), QStringLiteral("--replay"), schedule,
                   QStringLiteral("--speed"), QStringLiteral("0")});
        QByteArray said;
        QVERIFY(waitForSaid(app, said, "replay finished: 3 lines handed over, 0 skipped\n"));
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::CrashExit);
        QCOMPARE(app.exitCode(), int(SIGTERM));
    }

    // A second run asked to capture to the file the first captures to is
    // refused at the start; the first goes on.
    void oneCaptureFileHasOneRunAtATime()
    {
        QTemporaryDir folder;
        const QString capture = folder.filePath(QStringLiteral("night.cap"));
        QProcess first;
        startVirtual(first, folder, false, {QStringLiteral("--capture"), capture});
        QVERIFY(!waitForWindow(Session(x_.Display()), &first).isEmpty());
        QProcess second;
        second.setProcessEnvironment(Session(x_.Display()).env());
        second.start(QStringLiteral(DIALMIRA_EXE), {QStringLiteral("--capture"), capture});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAllStandardError().endsWith("dialmira: cannot open the capture file '" +
                                                       capture.toLocal8Bit() +
                                                       "': another Dialmira is capturing to it\n"));
        QCOMPARE(first.state(), QProcess::Running);
        ::kill(pid_t(first.processId()), SIGTERM);
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), int(SIGTERM));
    }

    // Through the air: the PS and RT a pty brings reach the fields through
    // the encoder's model and the receiver, the echo is as ever, and the
    // groups go to the --groups-out file, which decodes to the same texts.
    // Back to "Ideal" from the Edit menu, a line shows at once again; the
    // choice is kept, and the keys left at their defaults stay out of the
    // file.
    void throughTheAirShowsWhatTheRadioDecodes()
    {
        QTemporaryDir folder;
        Pty pty;
        const QString exe = folder.filePath(QStringLiteral("dialmira"));
        QVERIFY(QFile::copy(QStringLiteral(DIALMIRA_EXE), exe));
        const QString ini = folder.filePath(QStringLiteral("Sonavix.ini"));
        writeFile(ini,
                  QStringLiteral("[Devices]\nCOM5=%1\n[Port Settings]\nPort=5\n[Application]\nAutoOpenComPort=1\n"
                                 "Left=0\nTop=0\nSkinned=0\nReception=Through the air\n")
                      .arg(pty.SlavePath()));
        const QString groups = folder.filePath(QStringLiteral("groups.txt"));
        Session s(x_.Display());
        QProcess app;
        app.setProcessEnvironment(s.env());
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(exe, {QStringLiteral("--groups-out"), groups});
        QVERIFY(app.waitForStarted());
        const QString window = waitForWindow(s, &app);
        QVERIFY(!window.isEmpty());
        s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QTRY_VERIFY_WITH_TIMEOUT(pty.OpenedAsPort(), 10000);

        // Sent until the radio shows the name: the port flushes what comes
        // while it settles.
        std::optional<QPoint> ps;
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((pty.Write("PI=D318\rPS=ON AIR\rTEXT=Heard through the air\r"), shot = s.Screenshot(),
                                  ps = Find(shot, Field("ON AIR  ", 8, 0), QRect(150, 60, 20, 80))),
                                 15000);
        const QByteArray rt = " Heard through the air";
        QTRY_VERIFY_WITH_TIMEOUT(RtStep(s.Screenshot(), rt, *ps + QPoint(0, 20)) >= 0, 10000);
        const QRect terminal(*ps + QPoint(-155 + 15, -70 + 186), QSize(572, 207));
        QVERIFY(textRows(s.Screenshot(), terminal) >= 1); // the echo, as ever

        // The group lines reach the file within a second, and a groups port
        // reading them would show the same.
        QTRY_VERIFY_WITH_TIMEOUT(decodedFile(groups).Rt() == QStringLiteral("Heard through the air"), 10000);
        const TRdsDecoder radio = decodedFile(groups);
        QCOMPARE(radio.Ps(), QStringLiteral("ON AIR  "));
        QCOMPARE(radio.Pi(), std::optional<quint16>(0xD318));

        // Edit > Reception > Ideal: the next name shows at once, unmodelled.
        s.Keys({QStringLiteral("alt+e"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Return")});
        QVERIFY(pty.Write("PS=IDEAL\r"));
        QTRY_VERIFY_WITH_TIMEOUT(Find(s.Screenshot(), Field("IDEAL", 8, 0), QRect(*ps, QSize(1, 1))), 10000);
        // And its groups still go out to the file.
        QTRY_COMPARE_WITH_TIMEOUT(decodedFile(groups).Ps(), QStringLiteral("IDEAL   "), 10000);

        s.Keys({QStringLiteral("alt+f"), QStringLiteral("x")});
        QVERIFY(app.state() == QProcess::NotRunning || app.waitForFinished(10000));
        QCOMPARE(app.exitCode(), 0);
        QCOMPARE(ReadIni(ini, QStringLiteral("Application"), QStringLiteral("Reception")), QStringLiteral("Ideal"));
        for (const char* key : {"Block Error Rate", "Block Error Seed", "Group Sequence"})
            QCOMPARE(ReadIni(ini, QStringLiteral("Application"), QLatin1String(key)), QStringLiteral("<absent>"));
    }

private:
    // The radio a groups port would be, fed the group lines of a file.
    static TRdsDecoder decodedFile(const QString& path)
    {
        const QByteArray bytes = readFile(path);
        TGroupLineSplitter splitter;
        TRdsDecoder radio;
        int n = 0;
        splitter.Feed(bytes.constData(), bytes.size(), [&](QByteArrayView line) {
            const TGroupLine read = ReadGroupLine(line);
            if (read.Kind == TGroupLine::TKind::Group)
                radio.Feed(read.Group, TRdsDecoder::Clock::time_point(std::chrono::milliseconds(88 * ++n)));
        });
        return radio;
    }

    // Starts a copy of the program in folder with port n mapped to device
    // and opened at start, and waits for its window to show and take the
    // keyboard.
    void startOnPort(QProcess& app, const QTemporaryDir& folder, int n, const QString& device,
                     QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
    {
        const QString exe = folder.filePath(QStringLiteral("dialmira"));
        QVERIFY(QFile::copy(QStringLiteral(DIALMIRA_EXE), exe));
        writeFile(folder.filePath(QStringLiteral("Sonavix.ini")),
                  QStringLiteral("[Devices]\nCOM%1=%2\n[Port Settings]\nPort=%1\n[Application]\nAutoOpenComPort=1\n"
                                 "Left=0\nTop=0\nSkinned=0\n")
                      .arg(n)
                      .arg(device));
        const Session s(x_.Display());
        app.setProcessEnvironment(s.env());
        app.setProcessChannelMode(channels);
        app.start(exe, {});
        QVERIFY(app.waitForStarted());
        const QString window = waitForWindow(s, &app);
        QVERIFY(!window.isEmpty());
        s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    }

    // Starts a copy of the program in folder, with COM7 a virtual port
    // published at folder/encoder, on the shared display or on display.
    // With keepStandardError, what the program says there is kept for
    // waitForSaid; else it is passed on.
    void startVirtual(QProcess& app, const QTemporaryDir& folder, bool autoOpen, const QStringList& arguments = {},
                      const QString& display = {}, bool keepStandardError = false)
    {
        const QString exe = folder.filePath(QStringLiteral("dialmira"));
        if (!QFileInfo::exists(exe))
            QFile::copy(QStringLiteral(DIALMIRA_EXE), exe);
        writeFile(folder.filePath(QStringLiteral("Sonavix.ini")),
                  QStringLiteral("[Devices]\nCOM7=virtual:%1\n[Port Settings]\nPort=7\n[Application]\n"
                                 "AutoOpenComPort=%2\nLeft=0\nTop=0\nSkinned=0\n")
                      .arg(folder.filePath(QStringLiteral("encoder")))
                      .arg(autoOpen ? 1 : 0));
        const Session s(display.isEmpty() ? x_.Display() : display);
        app.setProcessEnvironment(s.env());
        app.setProcessChannelMode(keepStandardError ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
        app.start(exe, arguments);
        QVERIFY(app.waitForStarted());
    }

    // Waits until what the program said on standard error (gathered in
    // said) holds text.
    static bool waitForSaid(QProcess& app, QByteArray& said, const QByteArray& text, int timeoutMs = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!(said += app.readAllStandardError()).contains(text)) {
            if (t.elapsed() > timeoutMs || app.state() == QProcess::NotRunning) {
                said += app.readAllStandardError();
                qWarning("waited for \"%s\" on standard error; it said: %s", text.constData(), said.constData());
                return said.contains(text);
            }
            app.waitForReadyRead(200);
        }
        return true;
    }

    // A schedule of n lines "PS=LINE1" ... for --replay, all due at once.
    static QList<QByteArray> writeSchedule(const QString& path, int n)
    {
        QList<QByteArray> lines;
        QByteArray text;
        for (int i = 1; i <= n; ++i) {
            lines << "PS=LINE" + QByteArray::number(i);
            text += "2026-12-14T06:00:00.000+01:00 COM7 \"" + lines.last() + "\"\n";
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return lines;
    }

    static QProcessEnvironment withoutDisplay()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
            env.remove(QString::fromLatin1(name));
        return env;
    }

    // The port options dialog of a fresh run with arguments, as the screen
    // shows it; null when it did not show.
    QImage portOptionsLook(const QStringList& arguments)
    {
        QTemporaryDir folder;
        const QString exe = folder.filePath(QStringLiteral("dialmira"));
        QFile::copy(QStringLiteral(DIALMIRA_EXE), exe);
        writeFile(folder.filePath(QStringLiteral("Sonavix.ini")),
                  QStringLiteral("[Port Settings]\nPort=5\n[Application]\nLeft=0\nTop=0\nSkinned=0\n"));
        const Session s(x_.Display());
        QProcess app;
        app.setProcessEnvironment(s.env());
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(exe, arguments);
        const QString window = waitForWindow(s, &app);
        if (window.isEmpty())
            return {};
        s.Tool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        s.Keys({QStringLiteral("alt+e"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        const QString dialog = waitForWindow(s, &app, QStringLiteral("^Com Port Options$"));
        QImage look;
        if (!dialog.isEmpty()) {
            const QString out = s.Tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), dialog});
            const QString wh = out.section(QStringLiteral("Geometry: "), 1, 1).section(u'\n', 0, 0);
            const QRect r(windowPosition(s, dialog),
                          QSize(wh.section(u'x', 0, 0).toInt(), wh.section(u'x', 1, 1).toInt()));
            // Drawn once it stands still.
            QImage last;
            QElapsedTimer t;
            t.start();
            while ((look = last, last = s.Screenshot().copy(r), look != last) && t.elapsed() < 5000)
                QTest::qWait(100);
        }
        ::kill(pid_t(app.processId()), SIGKILL);
        app.waitForFinished(5000);
        return look;
    }

    static QList<TCapturedLine> captured(const QString& path)
    {
        QString error;
        auto reader = TCaptureReader::Open(path, error);
        QList<TCapturedLine> lines;
        if (!reader)
            return lines;
        for (auto e = reader->Next(); e.Kind != TCaptureReader::TEntry::TKind::End; e = reader->Next())
            if (e.Kind == TCaptureReader::TEntry::TKind::Line)
                lines << e.Line;
        return lines;
    }
    static QList<QByteArray> capturedData(const QString& path)
    {
        QList<QByteArray> data;
        for (const TCapturedLine& l : captured(path))
            data << l.Data;
        return data;
    }
    static bool endsWith(const QList<QByteArray>& list, const QList<QByteArray>& tail)
    {
        return list.size() >= tail.size() && list.sliced(list.size() - tail.size()) == tail;
    }
    static QList<int> capturedPorts(const QString& path)
    {
        QList<int> ports;
        for (const TCapturedLine& l : captured(path))
            ports << l.Port;
        return ports;
    }

    static void writeFile(const QString& path, const QString& text)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The id of the main window (or of the window with the title given)
    // once it shows. When it does not, says why: the program ended (how, and
    // what it wrote on standard error, if that was kept), or which windows
    // there are.
    static QString waitForWindow(const Session& s, QProcess* app = nullptr,
                                 const QString& title = QStringLiteral("^ Dialmira$"))
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            const QString id =
                s.Tool(QStringLiteral("xdotool"),
                       {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title})
                    .section(u'\n', 0, 0);
            if (!id.isEmpty())
                return id;
            if (app && app->state() == QProcess::NotRunning) {
                qWarning("the program ended before its window showed: %s %d; %s",
                         app->exitStatus() == QProcess::CrashExit ? "signal" : "status", app->exitCode(),
                         app->readAllStandardError().constData());
                return {};
            }
            QTest::qWait(200);
        }
        const QString names = s.Tool(QStringLiteral("sh"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("for w in $(xdotool search --name .); do "
                                                     "xdotool getwindowname $w; done")});
        qWarning("no window \"%s\" within 20 s; windows: %s", qPrintable(title), qPrintable(names));
        return {};
    }

    static QPoint windowPosition(const Session& s, const QString& window)
    {
        const QString out = s.Tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
        const QString xy = out.section(QStringLiteral("Position: "), 1, 1).section(u' ', 0, 0);
        return QPoint(xy.section(u',', 0, 0).toInt(), xy.section(u',', 1, 1).toInt());
    }

    static int windowHeight(const Session& s, const QString& window)
    {
        const QString out = s.Tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
        const qsizetype at = out.indexOf(QStringLiteral("Geometry: "));
        return at < 0 ? -1 : out.mid(at + 10).section(u'x', 1, 1).section(u'\n', 0, 0).toInt();
    }

    // The lamps are shaded; what counts is which colour they glow in.
    static bool isGreen(const QColor& c) { return c.green() > 100 && c.red() < 60 && c.blue() < 60; }
    static bool isRed(const QColor& c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; }

    static bool hasColour(const QImage& img, const QRect& r, const QColor& c)
    {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (QColor(img.pixel(x, y)) == c)
                    return true;
        return false;
    }

    // Rows of the terminal that hold text: runs of pixel rows whose ink
    // spans more than a few character cells (the cursor alone does not).
    static int textRows(const QImage& img, const QRect& r)
    {
        const QRgb background = img.pixel(r.left() + 2, r.bottom() - 2);
        int rows = 0;
        bool inRow = false;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            int first = -1, last = -1;
            for (int x = r.left(); x < r.right() - 20; ++x) // leave the scroll bar out
                if (img.pixel(x, y) != background) {
                    if (first < 0)
                        first = x;
                    last = x;
                }
            const bool ink = first >= 0 && last - first > 30;
            if (ink && !inRow)
                ++rows;
            inRow = ink;
        }
        return rows;
    }

    static bool rxLitWhileStreaming(const Session& s, const Pty& pty, QPoint lamp)
    {
        // Keep bytes flowing from a child process while the screen is read.
        const pid_t child = fork();
        if (child == 0) {
            QByteArray burst(64, 'x');
            for (int i = 0; i < 4000; ++i) {
                pty.Write(burst);
                usleep(500);
            }
            _exit(0);
        }
        bool lit = false;
        for (int i = 0; i < 10 && !lit; ++i)
            lit = isRed(QColor(s.Screenshot().pixel(lamp)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        pty.Write("\r");
        return lit;
    }

    XServer x_;
};

QTEST_MAIN(TestEndToEnd)
#include "test_e2e.moc"
