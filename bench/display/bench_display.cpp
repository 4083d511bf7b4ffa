// Throughput and cost of the receiver display: received lines through the
// window's message queue, the terminal pane, LED repaints, and the CPU a
// window uses while its RadioText scrolls at 4 characters per second.
//
// Runs on the offscreen platform unless a display is given:
//   build/bench/bench_display [seconds for the CPU run, default 5] [--scrolling-only]

#include "BenchMetric.h"
#include "app/rdsMain.h"
#include "display/MMLedLabel.h"
#include "handover/DataPacket.h"
#include "platform/base/Errors.h"
#include "platform/widgets/AdTerminal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// A mix like an encoder's output: PS and RT commands between other lines
// the receiver ignores, each 60 to 80 bytes long.
std::vector<QByteArray> makeLines(int count)
{
    // Prefixes drawn at random for each line, so the PS and RT commands are mixed with other
    // commands.
    const char* heads[] = {
        "TEXT=", "PS=", "RT=8,0,", "DPS=", "SONGTITLE=", "PI=D3C3,", "TA=0,", "CT=2024-05-01,", "AF=", "PTY=10,"};
    // Filler drawn one character at a time. The sizeof minus 1 leaves out the terminating NUL.
    const char words[] = "the quick brown fox jumps over lazy dog RADIO NEWS traffic weather music ";
    // A fixed seed gives every run the same lines, so results from different runs can be compared.
    std::mt19937 rng(42);
    std::vector<QByteArray> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        QByteArray line = heads[rng() % std::size(heads)];
        // rng() % 21 gives 0 to 20, so lengths run from 60 to 80 inclusive.
        const int length = 60 + int(rng() % 21);
        // One character is added per step, and every head is shorter than 60, so the loop stops at
        // exactly length.
        while (line.size() < length)
            line += words[rng() % (sizeof words - 1)];
        lines.push_back(line.left(length));
    }
    return lines;
}

// User plus system CPU time of the whole process, in seconds. The microsecond fields are summed
// before they are scaled.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Posts 1,000,000 packet events in 50 batches of 20,000 and drains the queue after each batch.
// Lines are reused in a cycle: at done = 40,000 and i = 5 the index is 40,005 % 4096 = 3141.
void benchLines(TfrmMain& w)
{
    const std::vector<QByteArray> lines = makeLines(4096);
    const int total = 1'000'000;
    const int batch = 20'000;
    // Paint counts are read before the run, so only the paints made during the run are reported.
    const int psPaints = w.mmLabelPS->PaintCount();
    const int rtPaints = w.mmLabelRT->PaintCount();
    QElapsedTimer t;
    const double cpu0 = cpuSeconds();
    t.start();
    for (int done = 0; done < total; done += batch) {
        for (int i = 0; i < batch; ++i)
            QCoreApplication::postEvent(&w, new TDataPacketEvent(new TWM_DATAPKTMSG{lines[(done + i) % lines.size()]}));
        QCoreApplication::processEvents(); // handles the batch, then paints once
    }
    const double s = t.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    std::printf("lines through post + WMDataPacket: %d lines in %.3f s = %.0f lines/s (%.2f us/line, CPU %.3f s)\n",
                total, s, total / s, s * 1e6 / total, cpu);
    std::printf("  LED paints during the run: PS %d, RT %d (one per batch at most)\n",
                w.mmLabelPS->PaintCount() - psPaints, w.mmLabelRT->PaintCount() - rtPaints);
    Metric("handler_lines_per_s", total / s, "lines/s");
    Metric("handler_us_per_line", s * 1e6 / total, "us");
}

// Writes a chunk of all 4096 lines, each ending in CRLF, until at least 256 MiB has been written.
// The last write may pass the target. Then it times one single write of at least 16 MiB.
void benchTerminal(TfrmMain& w)
{
    TAdTerminal* term = w.AdTerminalMain;
    const std::vector<QByteArray> lines = makeLines(4096);
    QByteArray chunk;
    for (const QByteArray& l : lines)
        chunk += l + "\r\n";
    const qint64 target = 256LL * 1024 * 1024;
    qint64 written = 0;
    QElapsedTimer t;
    t.start();
    while (written < target) {
        term->WriteString(chunk);
        written += chunk.size();
        QCoreApplication::processEvents();
    }
    double s = t.nsecsElapsed() / 1e9;
    std::printf("terminal pane, %.0f KB writes: %.0f MB in %.3f s = %.0f MB/s\n", chunk.size() / 1024.0,
                written / 1048576.0, s, written / 1048576.0 / s);
    Metric("terminal_mb_per_s", written / 1048576.0 / s, "MB/s");

    // One write of several megabytes.
    QByteArray big;
    // The buffer grows by whole chunks, so it can end up somewhat over 16 MiB.
    while (big.size() < 16 * 1024 * 1024)
        big += chunk;
    t.start();
    term->WriteString(big);
    QCoreApplication::processEvents();
    s = t.nsecsElapsed() / 1e9;
    std::printf("terminal pane, one %.0f MB write: %.3f s = %.0f MB/s\n", big.size() / 1048576.0, s,
                big.size() / 1048576.0 / s);
    Metric("terminal_big_write_mb_per_s", big.size() / 1048576.0 / s, "MB/s");
}

// Times Render at scales 1 and 2, averaged over 20,000 calls each, and then full repaints of a
// separate label.
void benchRepaint(TfrmMain& w)
{
    TMMLEDLABEL* rt = w.mmLabelRT;
    const int n = 20'000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        const QImage image = rt->Render(1.0);
        Q_UNUSED(image);
    }
    double s = t.nsecsElapsed() / 1e9;
    std::printf("LED field image (25 cells), scale 1: %.2f us\n", s * 1e6 / n);
    Metric("led_image_scale1_us", s * 1e6 / n, "us");
    t.start();
    for (int i = 0; i < n; ++i) {
        const QImage image = rt->Render(2.0);
        Q_UNUSED(image);
    }
    s = t.nsecsElapsed() / 1e9;
    std::printf("LED field image (25 cells), scale 2: %.2f us\n", s * 1e6 / n);
    Metric("led_image_scale2_us", s * 1e6 / n, "us");

    // A whole repaint through Qt: a new frame, the paint event, the window
    // surface. In a window of its own: the main window holds its repaints
    // to one a frame (TFramePacer), which would time the frame, not the paint.
    QWidget window;
    // The label is parented to the stack window, so Qt deletes it when window goes out of scope at
    // the end of the function.
    rt = new TMMLEDLABEL(&window);
    rt->SetNumChars(25);
    rt->SetFontSize(fs11x13_bold);
    window.show();
    QCoreApplication::processEvents();
    rt->SetCaption(" ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz");
    const int before = rt->PaintCount();
    t.start();
    const int m = 5'000;
    for (int i = 0; i < m; ++i) {
        // The step changes on every iteration, cycling 0 to 19, so each processEvents call has a
        // repaint to handle.
        rt->SetCurrentStep(i % 20);
        QCoreApplication::processEvents();
    }
    s = t.nsecsElapsed() / 1e9;
    const int paints = rt->PaintCount() - before;
    // qMax(1, paints) prevents a division by zero when no paint happened.
    std::printf("LED field repaint through the event loop (RT, %d paints): %.2f us each\n", paints,
                s * 1e6 / qMax(1, paints));
    Metric("led_repaint_us", s * 1e6 / qMax(1, paints), "us");
}

// Measures idle cost. The event loop itself runs for the given seconds, and CPU and wall time are
// taken around exec().
void benchIdleScrolling(TfrmMain& w, int seconds)
{
    w.SetScrollSpeed(250);
    w.mmLabelRT->SetAutoScroll(true);
    w.SetDynamicPS(true);
    // The texts are posted and processed before the counters start, so handling them is not part
    // of the measured idle cost.
    QCoreApplication::postEvent(
        &w,
        new TDataPacketEvent(new TWM_DATAPKTMSG{"TEXT=Dialmira scrolling RadioText at four characters per second"}));
    QCoreApplication::postEvent(&w, new TDataPacketEvent(new TWM_DATAPKTMSG{"PS=DIALMIRA"}));
    QCoreApplication::processEvents();
    const int paints = w.mmLabelRT->PaintCount();
    const double cpu0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    // A count of 0 seconds, for example from a non-numeric argument, makes the timer fire at once.
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QApplication::exec();
    const double wall = t.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    std::printf(
        "window with RT and PS scrolling at 4 cps (%s): CPU %.1f ms over %.1f s = %.3f %% of a core, %d RT paints\n",
        qPrintable(QGuiApplication::platformName()), cpu * 1e3, wall, 100 * cpu / wall,
        w.mmLabelRT->PaintCount() - paints);
    // Percent of one core. For example, 50 ms of CPU over 5 s gives 1 %.
    Metric("scrolling_cpu_percent", 100 * cpu / wall, "%");
    Metric("scrolling_rt_paints_per_s", (w.mmLabelRT->PaintCount() - paints) / wall, "1/s");
}

} // namespace

int main(int argc, char* argv[])
{
    // Falls back to the offscreen platform only when neither variable is set. This must happen
    // before QApplication is constructed, because the platform is chosen during construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ErrorHandler::SetSink([](const QString& m) { std::fprintf(stderr, "error: %s\n", qPrintable(m)); });
    // atoi returns 0 for a non-numeric argument.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    // The flag is only recognised as the second argument, so the seconds must be given before it.
    const bool scrollingOnly = argc > 2 && qstrcmp(argv[2], "--scrolling-only") == 0;

    TfrmMain w;
    w.show();
    QCoreApplication::processEvents();
    w.SetDynamicPS(true);
    // The scrolling run is always last and always runs, because it is the only one that enters
    // exec() and leaves it through quit.
    if (!scrollingOnly) {
        benchLines(w);
        benchTerminal(w);
        benchRepaint(w);
    }
    benchIdleScrolling(w, seconds);
    std::printf("peak resident memory: %ld KB\n", PeakRssKb());
    Metric("peak_rss_kb", PeakRssKb(), "KB");
    return 0;
}
