// The real executable as a user runs it, on an X server: time from process
// start to the first frame that shows the front panel, the CPU it uses with
// the port open and idle and with RadioText scrolling at 4 characters per
// second, and its memory and throughput over a million lines through a
// pseudo-terminal.
//
//   DISPLAY=:N build/bench/bench_app [lines, default 1000000] [path to dialmira]
//
// The first paint is seen from outside, with nothing added to the program:
// the X Damage extension reports every drawing on the screen, and the
// first report after which the screen holds the LED fields' unlit dots is
// the first painted frame.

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
                          "AutoOpenComPort=%3\r\nLeft=0\r\nTop=0\r\nScroll Speed=%2\r\n")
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
    const qint64 lines = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;
    const QString exe = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(DIALMIRA_EXE);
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

    // Start to first paint: a few starts, each from a fresh folder, with the
    // port opened at start (its open wait comes before the window shows)
    // and without.
    std::printf("real executable (%s) on %s\n", qPrintable(exe), display.constData());
    for (const bool autoOpen : {true, false}) {
        std::vector<double> starts;
        for (int i = 0; i < 5; ++i) {
            const double ms = FirstPaintMs(screen, exe, pty, autoOpen);
            if (ms < 0) {
                std::fprintf(stderr, "the program painted no front panel\n");
                return 1;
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

    // One long run: port open and idle, RT scrolling, then a million lines.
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
        return 1;
    }

    const std::vector<QByteArray> mix = MakeLines(4096);
    std::atomic<qint64> written{0};
    const double cpu0 = program.CpuMs();
    const qint64 t0 = nowNs();
    std::thread writer([&] {
        QByteArray block;
        for (qint64 i = 0; i < lines; ++i) {
            block += mix[size_t(i % qint64(mix.size()))];
            if (block.size() > 32768 || i + 1 == lines) {
                pty.Write(block);
                block.clear();
                written = i + 1;
            }
        }
        pty.Write("PS=BENCHEND\r");
    });
    long rssAt100k = 0;
    while (written < lines) {
        if (!rssAt100k && written >= std::min<qint64>(100000, lines / 2))
            rssAt100k = program.StatusKb("VmRSS:");
        QThread::msleep(5);
    }
    writer.join();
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
        return 1;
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
    return 0;
}
