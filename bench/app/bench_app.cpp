// The real executable as a user runs it, on an X server: time from process
// start to the first frame that shows the front panel, the CPU it uses with
// the port open and idle and with RadioText scrolling at 4 characters per
// second, and its memory and throughput over a million lines through a
// pseudo-terminal. Then the same stream side by side with two other readers
// of a pseudo-terminal: a bare reader (bare_reader.cpp: blocking 64 KiB
// reads, nothing done with the bytes), the most any reader can get, and
// picocom, the plainest serial terminal there is, echoing into tmux. Each
// is timed the same way, from the first write until the pseudo-terminal
// took the last byte (the writer's last write returned); for Dialmira also
// until its PS field shows the last line on the screen. A few rounds, each
// running the three in turn; medians.
//
//   DISPLAY=:N build/bench/bench_app [--side-by-side] [lines, default 1000000] [path to dialmira]
//
// --side-by-side runs only the comparison.
//
// DIALMIRA_BENCH_PEER_LINES (default 1000000) and DIALMIRA_BENCH_PEER_ROUNDS
// (default 5) size the side-by-side runs; DIALMIRA_BENCH_TMUX names the tmux
// server socket (scripts/bench sets it so that it can clean up).
//
// The screen is seen from outside, with nothing added to the program: the X
// Damage extension reports every drawing on the screen. The first report
// after which the screen holds the LED fields' unlit dots is the first
// painted frame; the first after which the PS field shows the end line is
// when the last line is on the screen.

#include "BenchMetric.h"
#include "display/MMLedLabel.h"
#include "support/ScreenMatch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr QRgb kNavy = 0xff000080; // an unlit LED dot

qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// ------------------------------------------------------------ the X screen

class TScreen {
public:
    bool Open()
    {
        dpy_ = XOpenDisplay(nullptr);
        if (!dpy_)
            return false;
        root_ = DefaultRootWindow(dpy_);
        int error = 0;
        if (!XDamageQueryExtension(dpy_, &damageEvent_, &error))
            return false;
        return true;
    }
    ~TScreen()
    {
        if (dpy_)
            XCloseDisplay(dpy_);
    }

    // Starts reporting drawing anywhere on the screen.
    void Watch()
    {
        damage_ = XDamageCreate(dpy_, root_, XDamageReportNonEmpty);
        XSync(dpy_, False);
    }
    void Unwatch()
    {
        XDamageDestroy(dpy_, damage_);
        XSync(dpy_, False);
        Drain();
    }

    // Waits for the next drawing report; false when none came in time.
    bool WaitForDrawing(int timeoutMs)
    {
        const qint64 end = nowNs() + qint64(timeoutMs) * 1000000;
        for (;;) {
            while (XPending(dpy_)) {
                XEvent e;
                XNextEvent(dpy_, &e);
                if (e.type == damageEvent_ + XDamageNotify) {
                    XDamageSubtract(dpy_, damage_, None, None);
                    XFlush(dpy_);
                    return true;
                }
            }
            const qint64 left = (end - nowNs()) / 1000000;
            if (left <= 0)
                return false;
            pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
            ::poll(&p, 1, int(left));
        }
    }

    QImage Grab(const QRect& r = {}) const
    {
        XWindowAttributes a{};
        XGetWindowAttributes(dpy_, root_, &a);
        const QRect area = (r.isNull() ? QRect(0, 0, a.width, a.height) : r) & QRect(0, 0, a.width, a.height);
        XImage* x = XGetImage(dpy_, root_, area.x(), area.y(), unsigned(area.width()), unsigned(area.height()),
                              AllPlanes, ZPixmap);
        if (!x)
            return {};
        QImage img(area.size(), QImage::Format_RGB32);
        for (int y = 0; y < area.height(); ++y)
            for (int xx = 0; xx < area.width(); ++xx)
                img.setPixel(xx, y, 0xff000000 | XGetPixel(x, xx, y));
        XDestroyImage(x);
        return img;
    }

private:
    void Drain()
    {
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
        }
    }

    Display* dpy_ = nullptr;
    Window root_ = 0;
    int damageEvent_ = 0;
    Damage damage_ = 0;
};

int CountNavy(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        n += int(std::count(row, row + img.width(), kNavy));
    }
    return n;
}

using ScreenMatch::Find;

QImage PsField(const QByteArray& text)
{
    TMMLEDLABEL led;
    led.SetNumChars(8);
    led.SetFontSize(fs11x13_bold);
    led.SetCaption(text);
    return led.Render(1.0).convertToFormat(QImage::Format_RGB32);
}

// ------------------------------------------------------- the running program

class TPty {
public:
    TPty()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            slave_ = QString::fromLocal8Bit(ptsname(master_));
    }
    ~TPty()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    const QString& Slave() const { return slave_; }
    bool Write(const char* p, size_t n) const
    {
        while (n > 0) {
            const ssize_t w = ::write(master_, p, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            p += w;
            n -= size_t(w);
        }
        return true;
    }
    bool Write(const QByteArray& b) const { return Write(b.constData(), size_t(b.size())); }

private:
    int master_ = -1;
    QString slave_;
};

// The executable copied into a fresh folder beside a fresh settings file.
class TInstall {
public:
    TInstall(const QString& exe, const QString& ini)
    {
        QFile::copy(exe, dir_.filePath(QStringLiteral("dialmira")));
        QFile f(dir_.filePath(QStringLiteral("Sonavix.ini")));
        if (f.open(QIODevice::WriteOnly))
            f.write(ini.toUtf8());
    }
    QString Exe() const { return dir_.filePath(QStringLiteral("dialmira")); }
    QString Folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

QString Settings(const QString& slave, int scrollPeriod, bool autoOpen = true)
{
    return QStringLiteral("[Devices]\r\nCOM5=%1\r\n[Port Settings]\r\nPort=5\r\n[Application]\r\n"
                          "AutoOpenComPort=%3\r\nShowTerminal=1\r\nLeft=0\r\nTop=0\r\nScroll Speed=%2\r\n")
        .arg(slave)
        .arg(scrollPeriod)
        .arg(autoOpen ? 1 : 0);
}

class TProgram {
public:
    explicit TProgram(const TInstall& install)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        proc_.setProcessEnvironment(env);
        proc_.setWorkingDirectory(install.Folder());
        proc_.setStandardOutputFile(QProcess::nullDevice());
        proc_.setStandardErrorFile(QProcess::nullDevice());
        startNs_ = nowNs();
        proc_.start(install.Exe(), {});
        proc_.waitForStarted();
    }
    ~TProgram()
    {
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) {
            proc_.kill();
            proc_.waitForFinished();
        }
    }
    qint64 StartNs() const { return startNs_; }
    bool Running() const { return proc_.state() == QProcess::Running; }

    // CPU time of all its threads, in ms.
    double CpuMs() const
    {
        const QString task = QStringLiteral("/proc/%1/task").arg(proc_.processId());
        double sum = 0;
        bool precise = false;
        for (const QString& tid : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(task + u'/' + tid + QStringLiteral("/sched"));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("se.sum_exec_runtime")) {
                    sum += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
                    precise = true;
                }
        }
        if (precise)
            return sum;
        // Clock ticks from the process's stat: 10 ms steps.
        QFile f(QStringLiteral("/proc/%1/stat").arg(proc_.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray s = f.readAll();
        const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 12
            ? (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK))
            : 0;
    }

    // A field of /proc/PID/status in KB (VmRSS, VmHWM).
    long StatusKb(const char* key) const
    {
        QFile f(QStringLiteral("/proc/%1/status").arg(proc_.processId()));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
        return 0;
    }

    // CPU share over a stretch of wall time, in % of one core.
    double CpuPercentOver(int ms) const
    {
        const double c0 = CpuMs();
        const qint64 t0 = nowNs();
        QThread::msleep(ulong(ms));
        return 100.0 * (CpuMs() - c0) / ((nowNs() - t0) / 1e6);
    }

private:
    QProcess proc_;
    qint64 startNs_ = 0;
};

// Milliseconds from process start to the first frame with the front panel,
// or a negative number when none came.
double FirstPaintMs(TScreen& screen, const QString& exe, const TPty& pty, bool autoOpen)
{
    const TInstall install(exe, Settings(pty.Slave(), 1000, autoOpen));
    screen.Watch();
    TProgram program(install);
    double ms = -1;
    while (program.Running() && screen.WaitForDrawing(20000)) {
        const qint64 at = nowNs();
        // The front panel's LED fields show some hundreds of unlit dots.
        if (CountNavy(screen.Grab(QRect(0, 0, 700, 600))) > 300) {
            ms = (at - program.StartNs()) / 1e6;
            break;
        }
    }
    screen.Unwatch();
    return ms;
}

// A mix like an encoder's output, 60 to 80 bytes with the CR.
std::vector<QByteArray> MakeLines(int count)
{
    const char* heads[] = {
        "TEXT=", "PS=", "RT=8,0,", "DPS=", "SONGTITLE=", "PI=D3C3,", "TA=0,", "CT=2024-05-01,", "AF=", "PTY=10,"};
    const char words[] = "the quick brown fox jumps over lazy dog RADIO NEWS traffic weather music ";
    std::mt19937 rng(7);
    std::vector<QByteArray> lines;
    for (int i = 0; i < count; ++i) {
        QByteArray line = heads[rng() % std::size(heads)];
        const int length = 59 + int(rng() % 21);
        while (line.size() < length)
            line += words[rng() % (sizeof words - 1)];
        lines.push_back(line.left(length) + '\r');
    }
    return lines;
}

// Writes the lines, then the end line, from a thread of its own, in writes
// of 32 KiB; Written() counts the lines written so far, LastByteNs() is when
// the pseudo-terminal took the last byte (the last write returned).
class TStreamWriter {
public:
    TStreamWriter(const TPty& pty, const std::vector<QByteArray>& mix, qint64 lines, const QByteArray& endLine)
    {
        thread_ = std::thread([this, &pty, &mix, lines, endLine] {
            QByteArray block;
            for (qint64 i = 0; i < lines; ++i) {
                block += mix[size_t(i % qint64(mix.size()))];
                if (block.size() > 32768 || i + 1 == lines) {
                    pty.Write(block);
                    block.clear();
                    written_ = i + 1;
                }
            }
            pty.Write(endLine);
            lastByteNs_ = nowNs();
        });
    }
    ~TStreamWriter() { Join(); }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    qint64 Written() const { return written_; }
    qint64 LastByteNs() const { return lastByteNs_; }

private:
    std::atomic<qint64> written_{0};
    std::atomic<qint64> lastByteNs_{0};
    std::thread thread_;
};

// How long the pseudo-terminal took to take the whole stream: from just
// before the first write until the last write returned. Every reader is
// timed so.
qint64 StreamNs(const TPty& pty, const std::vector<QByteArray>& mix, qint64 lines, const QByteArray& endLine)
{
    const qint64 t0 = nowNs();
    TStreamWriter writer(pty, mix, lines, endLine);
    writer.Join();
    return writer.LastByteNs() - t0;
}

// picocom on its own pseudo-terminal inside a detached tmux session: what a
// user who only needs to see the lines would run, set up as plainly as it
// goes (each CR takes the cursor back to the start of the row, so the pane
// never scrolls), the fastest way for it.
class TPicocom {
public:
    explicit TPicocom(const QString& slave)
    {
        socket_ = qEnvironmentVariable("DIALMIRA_BENCH_TMUX", QStringLiteral("dialmira-bench-%1").arg(getpid()));
        Tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("80"),
              QStringLiteral("-y"), QStringLiteral("24"), QStringLiteral("picocom"), QStringLiteral("--noreset"),
              QStringLiteral("--nolock"), slave});
    }
    ~TPicocom() { Tmux({QStringLiteral("kill-server")}); }

    // Whether the pane shows text, waiting up to timeoutMs for it; polls
    // every pollMs.
    bool WaitFor(const QByteArray& text, int timeoutMs, int pollMs) const
    {
        QElapsedTimer waited;
        waited.start();
        while (!Tmux({QStringLiteral("capture-pane"), QStringLiteral("-p")}).contains(text)) {
            if (waited.elapsed() > timeoutMs)
                return false;
            QThread::msleep(ulong(pollMs));
        }
        return true;
    }

private:
    QByteArray Tmux(QStringList args) const
    {
        args.prepend(QStringLiteral("/dev/null"));
        args.prepend(QStringLiteral("-f"));
        args.prepend(socket_);
        args.prepend(QStringLiteral("-L"));
        QProcess tmux;
        tmux.start(QStringLiteral("tmux"), args);
        tmux.waitForFinished();
        return tmux.readAllStandardOutput();
    }

    QString socket_;
};

// picocom's run: the stream's time, or a negative number when its end never
// showed in the pane.
double PicocomSeconds(const std::vector<QByteArray>& mix, qint64 lines)
{
    const TPty pty;
    const TPicocom picocom(pty.Slave());
    if (!picocom.WaitFor("Terminal ready", 10000, 20))
        return -1;
    const qint64 ns = StreamNs(pty, mix, lines, "PS=PEEREND\r");
    if (!picocom.WaitFor("PS=PEEREND", 30000, 2))
        return -1;
    return ns / 1e9;
}

// The bare reader's run (bench/app/bare_reader.cpp): blocking reads of
// 64 KiB on the slave, nothing done with the bytes.
double BareReaderSeconds(const std::vector<QByteArray>& mix, qint64 lines)
{
    const TPty pty;
    QProcess reader;
    reader.start(QStringLiteral(BARE_READER_EXE), {pty.Slave(), QStringLiteral("PS=PEEREND\r")});
    if (!reader.waitForReadyRead(10000) || !reader.readLine().startsWith("ready"))
        return -1;
    const qint64 ns = StreamNs(pty, mix, lines, "PS=PEEREND\r");
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return -1;
    return ns / 1e9;
}

bool WaitForPs(TScreen& screen, const QImage& field, QRect where, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!Find(screen.Grab(where), field).has_value()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// When the field first shows at where, seen through the screen's drawing
// reports; 0 when it did not within the time.
qint64 ShownNs(TScreen& screen, const QImage& field, QRect where, int timeoutMs)
{
    screen.Watch();
    qint64 at = nowNs();
    qint64 shown = 0;
    const qint64 end = at + qint64(timeoutMs) * 1000000;
    for (;;) {
        if (Find(screen.Grab(where), field).has_value()) {
            shown = at;
            break;
        }
        if (!screen.WaitForDrawing(int(std::max<qint64>(1, (end - nowNs()) / 1000000))))
            break;
        at = nowNs(); // the drawing that the next look may show
    }
    screen.Unwatch();
    return shown;
}

struct TDialmiraRun {
    double seconds = -1; // the stream's time, as for the others
    double shownMs = -1; // from the last byte taken to the end line's PS field on the screen
    double cpuUsPerLine = 0;
};

TDialmiraRun DialmiraRun(TScreen& screen, const QString& exe, const std::vector<QByteArray>& mix, qint64 lines)
{
    TDialmiraRun run;
    const TPty pty;
    const TInstall install(exe, Settings(pty.Slave(), 1000));
    const TProgram program(install);
    // Ready once the port is open: a PS line shows.
    const QRect window(0, 0, 700, 600);
    QElapsedTimer waited;
    waited.start();
    do {
        pty.Write("PS=READY\r");
    } while (!WaitForPs(screen, PsField("READY"), window, 200) && waited.elapsed() < 10000);
    const QImage end = PsField("PEEREND");
    const std::optional<QPoint> ps = Find(screen.Grab(window), PsField("READY"));
    if (!ps)
        return run;
    const double cpu0 = program.CpuMs();
    const qint64 t0 = nowNs();
    TStreamWriter writer(pty, mix, lines, "PS=PEEREND\r");
    writer.Join();
    const qint64 shown = ShownNs(screen, end, QRect(*ps, end.size()), 30000);
    if (!shown)
        return run;
    run.seconds = (writer.LastByteNs() - t0) / 1e9;
    run.shownMs = std::max<qint64>(0, shown - writer.LastByteNs()) / 1e6;
    run.cpuUsPerLine = (program.CpuMs() - cpu0) * 1000 / lines;
    return run;
}

// Start to first paint: a few starts, each from a fresh folder, with the
// port opened at start (its open wait comes before the window shows) and
// without.
bool FirstPaint(TScreen& screen, const QString& exe, const TPty& pty)
{
    for (const bool autoOpen : {true, false}) {
        std::vector<double> starts;
        for (int i = 0; i < 5; ++i) {
            const double ms = FirstPaintMs(screen, exe, pty, autoOpen);
            if (ms < 0) {
                std::fprintf(stderr, "the program painted no front panel\n");
                return false;
            }
            starts.push_back(ms);
        }
        std::printf("  start to first paint, %s: first %.0f ms, then",
                    autoOpen ? "port opened at start" : "port closed", starts[0]);
        for (size_t i = 1; i < starts.size(); ++i)
            std::printf(" %.0f", starts[i]);
        std::printf(" ms\n");
        std::sort(starts.begin(), starts.end());
        Metric(autoOpen ? "first_paint_autoopen_ms" : "first_paint_ms", starts[starts.size() / 2], "ms");
    }
    return true;
}

// One long run: port open and idle, RT scrolling, then a million lines.
bool LongRun(TScreen& screen, const QString& exe, const TPty& pty, const std::vector<QByteArray>& mix, qint64 lines)
{
    const TInstall install(exe, Settings(pty.Slave(), 250));
    TProgram program(install);
    QThread::msleep(2500); // the window shows and the port's open wait ends
    const long rssStart = program.StatusKb("VmRSS:");
    const double idle = program.CpuPercentOver(3000);
    std::printf("  port open, nothing arriving, RT empty: %.3f %% of a core\n", idle);
    Metric("exe_open_idle_cpu_percent", idle, "%");

    pty.Write("PS=DIALMIRA\rTEXT=Dialmira scrolling RadioText at four characters per second\r");
    QThread::msleep(1000);
    const double scrolling = program.CpuPercentOver(6000);
    std::printf("  RT scrolling at 4 cps: %.3f %% of a core\n", scrolling);
    Metric("exe_scrolling_cpu_percent", scrolling, "%");

    const QImage shot = screen.Grab(QRect(0, 0, 700, 600));
    const std::optional<QPoint> ps = Find(shot, PsField("DIALMIRA"));
    if (!ps) {
        std::fprintf(stderr, "the PS field does not show what was sent\n");
        return false;
    }

    const double cpu0 = program.CpuMs();
    const qint64 t0 = nowNs();
    TStreamWriter writer(pty, mix, lines, "PS=BENCHEND\r");
    long rssAt100k = 0;
    while (writer.Written() < lines) {
        if (!rssAt100k && writer.Written() >= std::min<qint64>(100000, lines / 2))
            rssAt100k = program.StatusKb("VmRSS:");
        QThread::msleep(5);
    }
    writer.Join();
    // Every line has been handled once the last one shows.
    const QImage end = PsField("BENCHEND");
    QElapsedTimer waited;
    waited.start();
    bool shown = false;
    while (!(shown = Find(screen.Grab(QRect(*ps, end.size())), end).has_value()) && waited.elapsed() < 30000)
        QThread::msleep(2);
    const double secs = (nowNs() - t0) / 1e9;
    const double cpu = program.CpuMs() - cpu0;
    if (!shown) {
        std::fprintf(stderr, "the last line never showed\n");
        return false;
    }
    const long rssEnd = program.StatusKb("VmRSS:");
    const long peak = program.StatusKb("VmHWM:");
    std::printf("  %lld lines through the pty into the window: %.2f s = %.0f lines/s, CPU %.0f %% of a core\n", lines,
                secs, lines / secs, cpu / 10 / secs);
    std::printf("  RSS: at start %ld KB, after 100k lines %ld KB, after all %ld KB, peak %ld KB\n", rssStart, rssAt100k,
                rssEnd, peak);
    Metric("exe_lines_per_s", lines / secs, "lines/s");
    Metric("exe_rss_start_kb", rssStart, "KB");
    Metric("exe_rss_after_100k_kb", rssAt100k, "KB");
    Metric("exe_rss_after_all_kb", rssEnd, "KB");
    Metric("exe_peak_rss_kb", peak, "KB");
    Metric("exe_lines", double(lines), "lines");
    return true;
}

// Side by side: the same stream into the bare reader, picocom and Dialmira,
// one after the other, a few rounds; each timed until the pseudo-terminal
// took the last byte. Medians of the rounds.
bool SideBySide(TScreen& screen, const QString& exe, const std::vector<QByteArray>& mix)
{
    auto setting = [](const char* name, int fallback) {
        const int value = qEnvironmentVariableIntValue(name);
        return value > 0 ? value : fallback;
    };
    const qint64 peerLines = setting("DIALMIRA_BENCH_PEER_LINES", 1000000);
    const int rounds = setting("DIALMIRA_BENCH_PEER_ROUNDS", 5);
    std::vector<double> bare, peer, own, shown, overBare, overPeer;
    std::printf("  side by side, %lld mixed lines each, the bare reader, picocom (into tmux), Dialmira:\n", peerLines);
    for (int r = 0; r < rounds; ++r) {
        const double b = BareReaderSeconds(mix, peerLines);
        const double p = PicocomSeconds(mix, peerLines);
        const TDialmiraRun d = DialmiraRun(screen, exe, mix, peerLines);
        if (b <= 0 || p <= 0 || d.seconds <= 0) {
            std::fprintf(stderr, "the side-by-side run did not finish (bare %.3f s, picocom %.3f s, Dialmira %.3f s)\n",
                         b, p, d.seconds);
            return false;
        }
        std::printf("    round %d: bare reader %.3f s, picocom %.3f s, Dialmira %.3f s (%.2f us of CPU a line, end "
                    "line shown %.1f ms after the last byte): %.2fx picocom, %.2fx the bare reader\n",
                    r + 1, b, p, d.seconds, d.cpuUsPerLine, d.shownMs, p / d.seconds, b / d.seconds);
        bare.push_back(b);
        peer.push_back(p);
        own.push_back(d.seconds);
        shown.push_back(d.shownMs);
        overPeer.push_back(p / d.seconds);
        overBare.push_back(b / d.seconds);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto report = [&](const char* name, const std::vector<double>& v, const char* unit) {
        const auto [low, high] = std::minmax_element(v.begin(), v.end());
        Metric(name, median(v), unit);
        Metric((std::string(name) + "_min").c_str(), *low, unit);
        Metric((std::string(name) + "_max").c_str(), *high, unit);
    };
    std::printf("  median: bare reader %.3f s, picocom %.3f s, Dialmira %.3f s; Dialmira %.2fx picocom, %.2fx the bare "
                "reader; end line shown %.1f ms after the last byte\n",
                median(bare), median(peer), median(own), median(overPeer), median(overBare), median(shown));
    Metric("peer_lines", double(peerLines), "lines");
    Metric("peer_rounds", rounds, "rounds");
    report("peer_bare_s", bare, "s");
    report("peer_picocom_s", peer, "s");
    report("peer_dialmira_s", own, "s");
    report("peer_over_picocom", overPeer, "x");
    report("peer_over_bare", overBare, "x");
    report("peer_shown_ms", shown, "ms");
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "bench_app needs an X server: DISPLAY=:N (scripts/bench starts Xvfb)\n");
        return 2;
    }
    const QByteArray display = qgetenv("DISPLAY");
    // This process only renders reference fields; the program under test
    // gets the X server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool sideBySideOnly = args.removeAll(QStringLiteral("--side-by-side")) > 0;
    const qint64 lines = args.size() > 0 ? args[0].toLongLong() : 1000000;
    const QString exe = args.size() > 1 ? args[1] : QStringLiteral(DIALMIRA_EXE);
    qputenv("DISPLAY", display);

    TScreen screen;
    if (!screen.Open()) {
        std::fprintf(stderr, "cannot open display %s or it lacks the Damage extension\n", display.constData());
        return 2;
    }
    TPty pty;
    if (pty.Slave().isEmpty()) {
        std::perror("posix_openpt");
        return 1;
    }

    std::printf("real executable (%s) on %s\n", qPrintable(exe), display.constData());
    const std::vector<QByteArray> mix = MakeLines(4096);
    if (sideBySideOnly)
        return SideBySide(screen, exe, mix) ? 0 : 1;
    if (!FirstPaint(screen, exe, pty) || !LongRun(screen, exe, pty, mix, lines) || !SideBySide(screen, exe, mix))
        return 1;
    return 0;
}
