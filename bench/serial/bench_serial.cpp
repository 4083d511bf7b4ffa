// Serial link benchmark: lines per second from a pseudo-terminal master into
// the main window's WM_DATAPKT handler, write-to-handler latency, peak
// memory over a million lines, and the CPU the open and close waits use.
// Then the same stream through a network port: TCP senders on the loopback
// interface, one and then four at once, into the same handler. Last, a
// port that carries RDS groups against a commands port, on one
// pseudo-terminal in the same run: lines of the same length, echoed and
// shown, the groups decoded as a radio decodes them.
//
//   build/bench/bench_serial [lines]      (default 1000000)

#include "BenchMetric.h"
#include "app/rdsMain.h"
#include "handover/DataPacket.h"
#include "platform/serial/port/ApdComPort.h"
#include "platform/serial/port/SerialDevices.h"
#include "platform/serial/port/TickWait.h"
#include "rds/GroupLine.h"
#include "rds/RdsGroup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kPort = 49;
constexpr int kTcpPort = 45;
constexpr int kLineBytes = 70; // 69 characters and the CR

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long currentRssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// "RT <send time ns> <padding>" + CR, 70 bytes.
QByteArray makeLine(qint64 stamp)
{
    QByteArray line = "RT " + QByteArray::number(stamp) + ' ';
    line.append(kLineBytes - 1 - line.size(), 'x');
    line.append('\r');
    return line;
}

// Counts the WM_DATAPKT messages as the window receives them and notes
// how long after sending each one arrived.
class TTap : public QObject {
public:
    explicit TTap(TfrmMain* w) { w->DataPacketQueue->installEventFilter(this); }
    std::atomic<qint64> count{0};
    std::vector<double> latenciesUs;
    bool measure = false;
    qint64 target = 0;
    QEventLoop* loop = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != WM_DATAPKT)
            return false;
        if (measure) {
            const QByteArray& d = static_cast<TDataPacketEvent*>(e)->LParam->Data;
            const qint64 sent = d.mid(3, d.indexOf(' ', 3) - 3).toLongLong();
            latenciesUs.push_back((nowNs() - sent) / 1e3);
        }
        if (++count == target && loop)
            loop->quit();
        return false;
    }
};

void writeAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return;
        p += w;
        n -= size_t(w);
    }
}

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A port number nothing on 127.0.0.1 uses now.
uint16_t freeTcpPort()
{
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

// A TCP sender on the loopback interface that pushes n copies of line.
void sendOverTcp(uint16_t port, const QByteArray& line, qint64 n)
{
    const sockaddr_in a = loopback(port);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        std::perror("connect");
        return;
    }
    QByteArray block;
    for (int i = 0; i < 512; ++i)
        block += line;
    for (qint64 sent = 0; sent < n; sent += 512)
        writeAll(fd, block.constData(), size_t(std::min<qint64>(512, n - sent) * line.size()));
    ::close(fd);
}

// 512 lines of 20 bytes as a station's stream of groups sends them (PS and
// RT segments, LF-ended), or as command lines of the same length (CR-ended).
QByteArray groupBlock()
{
    const QByteArray ps = "RADIO 7 ", rt = "Now playing: The Long Road Home by Kestrel Lane\r                ";
    QByteArray block;
    for (int i = 0; block.size() < 512 * 20; ++i) {
        const int segment = i % 20;
        const TRdsGroup g = segment < 4
            ? MakeGroup(0xD318, quint16(0x0548 | segment), 0xE205,
                        quint16(quint8(ps[segment * 2]) << 8 | quint8(ps[segment * 2 + 1])))
            : MakeGroup(0xD318, quint16(0x2540 | (segment - 4)),
                        quint16(quint8(rt[(segment - 4) * 4]) << 8 | quint8(rt[(segment - 4) * 4 + 1])),
                        quint16(quint8(rt[(segment - 4) * 4 + 2]) << 8 | quint8(rt[(segment - 4) * 4 + 3])));
        block += FormatGroupLine(g) + '\n';
    }
    return block;
}

QByteArray commandBlock()
{
    QByteArray block;
    for (int i = 0; i < 512; ++i)
        block += i % 2 ? "TEXT=Now playing...\r" : "PS=RADIO 7 ........\r";
    return block;
}

void runUntil(TTap& tap, qint64 target)
{
    QEventLoop loop;
    tap.loop = &loop;
    tap.target = target;
    if (tap.count < target)
        loop.exec();
    tap.loop = nullptr;
}
} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 lines = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;

    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("posix_openpt");
        return 1;
    }
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("Sonavix.ini"));
    const uint16_t tcpPort = freeTcpPort();
    {
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write("[Devices]\r\nCOM49=" + QByteArray(ptsname(master)) + "\r\nCOM45=tcp:" + QByteArray::number(tcpPort) +
                "\r\n");
    }
    SetSerialDevicesFile(ini);

    TfrmMain window;
    window.ApdComPortMain->SetComNumber(kPort);
    TTap tap(&window);

    // CPU while OpenPort and ClosePort wait (18 and 9 real ticks).
    QElapsedTimer wall;
    double cpu0 = cpuMs();
    wall.start();
    window.OpenPort();
    const double openWall = wall.elapsed(), openCpu = cpuMs() - cpu0;
    if (!window.ApdComPortMain->Open()) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }

    // Throughput: a writer thread pushes lines as fast as the pty takes them.
    const long rssBefore = currentRssKb();
    long rssAt10 = 0;
    QTimer sampler;
    sampler.callOnTimeout([&] {
        if (!rssAt10 && tap.count >= lines / 10)
            rssAt10 = currentRssKb();
    });
    sampler.start(50);
    const QByteArray proto = makeLine(0);
    std::thread writer([&] {
        QByteArray block;
        for (int i = 0; i < 512; ++i)
            block += proto;
        for (qint64 sent = 0; sent < lines; sent += 512) {
            const qint64 n = std::min<qint64>(512, lines - sent);
            writeAll(master, block.constData(), size_t(n * kLineBytes));
        }
    });
    cpu0 = cpuMs();
    wall.restart();
    runUntil(tap, lines);
    const double secs = wall.nsecsElapsed() / 1e9;
    const double throughputCpu = cpuMs() - cpu0;
    writer.join();
    sampler.stop();
    const long rssAfter = currentRssKb();

    // Latency: one line at a time, 1 ms apart, stamped when written.
    constexpr int kProbes = 3000;
    tap.measure = true;
    tap.count = 0;
    std::thread prober([&] {
        for (int i = 0; i < kProbes; ++i) {
            const QByteArray l = makeLine(nowNs());
            writeAll(master, l.constData(), size_t(l.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    runUntil(tap, kProbes);
    prober.join();
    std::vector<double>& lat = tap.latenciesUs;
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double p) { return lat[std::min(lat.size() - 1, size_t(p * lat.size()))]; };

    cpu0 = cpuMs();
    wall.restart();
    window.ClosePort();
    const double closeWall = wall.elapsed(), closeCpu = cpuMs() - cpu0;
    ::close(master);

    // A network port: the same lines from TCP senders, one and then four
    // at once (a quarter each), through the same framer and handler.
    window.ApdComPortMain->SetComNumber(kTcpPort);
    window.OpenPort();
    if (!window.ApdComPortMain->Open()) {
        std::fprintf(stderr, "the TCP port did not open\n");
        return 1;
    }
    tap.measure = false;
    auto tcpRate = [&](int senders) {
        tap.count = 0;
        std::vector<std::thread> threads;
        wall.restart();
        for (int i = 0; i < senders; ++i)
            threads.emplace_back(sendOverTcp, tcpPort, proto, lines / senders);
        runUntil(tap, lines / senders * senders);
        const double rate = double(tap.count) / (wall.nsecsElapsed() / 1e9);
        for (std::thread& t : threads)
            t.join();
        return rate;
    };
    const double tcpOne = tcpRate(1);
    const double tcpFour = tcpRate(4);
    window.ClosePort();

    // Groups against commands: rounds taken in turn, so that whatever else
    // the machine does weighs on both alike; the median of each.
    int groupsMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (groupsMaster < 0 || ::grantpt(groupsMaster) != 0 || ::unlockpt(groupsMaster) != 0) {
        std::perror("posix_openpt");
        return 1;
    }
    {
        QFile f(ini);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        const QByteArray slave = ptsname(groupsMaster);
        f.write("[Devices]\r\nCOM47=" + slave + "\r\nCOM48=groups:" + slave + "\r\n");
    }
    const QByteArray groups = groupBlock(), commands = commandBlock();
    auto kindRate = [&](int port, const QByteArray& block) {
        window.ApdComPortMain->SetComNumber(port);
        window.OpenPort();
        if (!window.ApdComPortMain->Open())
            return 0.0;
        tap.count = 0;
        std::thread feeder([&] {
            for (qint64 sent = 0; sent < lines; sent += 512)
                writeAll(groupsMaster, block.constData(), size_t(std::min<qint64>(512, lines - sent) * 20));
        });
        wall.restart();
        runUntil(tap, lines);
        const double rate = double(lines) / (wall.nsecsElapsed() / 1e9);
        feeder.join();
        window.ClosePort();
        return rate;
    };
    constexpr int kRounds = 3;
    std::vector<double> commandRates, groupRates;
    for (int round = 0; round < kRounds; ++round) {
        commandRates.push_back(kindRate(47, commands));
        groupRates.push_back(kindRate(48, groups));
    }
    ::close(groupsMaster);
    std::sort(commandRates.begin(), commandRates.end());
    std::sort(groupRates.begin(), groupRates.end());
    const double commandRate = commandRates[kRounds / 2], groupRate = groupRates[kRounds / 2];

    std::printf("serial link benchmark (pty master -> framer -> WM_DATAPKT)\n");
    std::printf("  lines:             %lld x %d bytes\n", lines, kLineBytes);
    std::printf("  throughput:        %.0f lines/s (%.1f MB/s), %.2f s, process CPU %.0f%% of one core\n", lines / secs,
                lines * kLineBytes / secs / 1e6, secs, 100.0 * throughputCpu / 1e3 / secs);
    std::printf("  latency write->handler: p50 %.0f us, p99 %.0f us, max %.0f us (%d lines)\n", pct(0.5), pct(0.99),
                lat.back(), kProbes);
    std::printf("  RSS: before %ld KB, after 10%% %ld KB, after all %ld KB, peak (ru_maxrss) %ld KB\n", rssBefore,
                rssAt10, rssAfter, peakRssKb());
    std::printf("  TCP port:          %.0f lines/s from one sender, %.0f lines/s from four at once\n", tcpOne, tcpFour);
    std::printf("  groups port:       %.0f lines/s against %.0f lines/s on a commands port (%.2fx), median of %d\n",
                groupRate, commandRate, groupRate / commandRate, kRounds);
    std::printf("  OpenPort wait:     %.0f ms wall, %.1f ms CPU (%.1f%%)\n", openWall, openCpu,
                100 * openCpu / openWall);
    std::printf("  ClosePort wait:    %.0f ms wall, %.1f ms CPU (%.1f%%)\n", closeWall, closeCpu,
                100 * closeCpu / closeWall);

    Metric("pty_lines", double(lines), "lines");
    Metric("pty_lines_per_s", lines / secs, "lines/s");
    Metric("pty_cpu_percent", 100.0 * throughputCpu / 1e3 / secs, "%");
    Metric("latency_p50_us", pct(0.5), "us");
    Metric("latency_p99_us", pct(0.99), "us");
    Metric("latency_max_us", lat.back(), "us");
    Metric("rss_before_kb", rssBefore, "KB");
    Metric("rss_after_10pct_kb", rssAt10, "KB");
    Metric("rss_after_all_kb", rssAfter, "KB");
    Metric("peak_rss_kb", peakRssKb(), "KB");
    Metric("tcp_lines_per_s", tcpOne, "lines/s");
    Metric("tcp4_lines_per_s", tcpFour, "lines/s");
    Metric("groups_lines_per_s", groupRate, "lines/s");
    Metric("groups_commands_lines_per_s", commandRate, "lines/s");
    Metric("groups_over_commands", groupRate / commandRate, "x");
    Metric("open_wait_ms", openWall, "ms");
    Metric("open_wait_cpu_percent", 100 * openCpu / openWall, "%");
    Metric("close_wait_ms", closeWall, "ms");
    Metric("close_wait_cpu_percent", 100 * closeCpu / closeWall, "%");
    return 0;
}
