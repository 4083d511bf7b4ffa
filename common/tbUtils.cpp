/*
 * Collects system facts from /proc and /sys files, POSIX calls and Qt's screens, then turns them
 * into report lines: user and host names, colour depth and monitors, memory, processor, executable
 * version and compiler. Each Get...Info function clears its output list, gathers raw facts, hands
 * them to a pure ...Lines formatter and turns any exception into false. Memory and processor facts
 * are held in records with Windows-style fields, so the formatters work from one shape.
 * GetCPUSpeed times the time-stamp counter against the monotonic clock under a temporary priority
 * boost.
 */
#include "common/tbUtils.h"

#include "common/tbFormat.h"
#include "platform/system/ExeVersion.h"
#include "platform/system/OSInfo.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QScreen>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
// Defined only for x86 builds, where __rdtsc exists; elsewhere ReadTimeStampCounter gives 0 and
// GetCPUSpeed returns 1 without measuring.
#define DIALMIRA_HAS_TSC 1
#endif

// Set during dynamic initialisation of this file's globals, so TOSInfo::Product runs before main.
const uint8_t OSCode = GetOSCode();

namespace {
// ------------------------------------------------------------ small helpers

// "key : value" lines of a /proc file; the first occurrence of a key wins.
QHash<QString, QString> procFields(const QString& text, QChar separator)
{
    QHash<QString, QString> fields;
    for (const QString& line : text.split(u'\n')) {
        // Skips lines without the separator and lines that begin with it, since neither has a key.
        const qsizetype at = line.indexOf(separator);
        if (at <= 0)
            continue;
        const QString key = line.left(at).trimmed();
        // /proc/cpuinfo repeats every key once per processor, and only the first value is kept.
        if (!key.isEmpty() && !fields.contains(key))
            fields.insert(key, line.mid(at + 1).trimmed());
    }
    return fields;
}

// A "1234 kB" value of /proc/meminfo or /proc/self/status in bytes.
uint64_t kilobytes(const QHash<QString, QString>& fields, const QString& key, bool* found = nullptr)
{
    const QString v = fields.value(key);
    if (found)
        *found = !v.isEmpty();
    // The number is the value's first blank-separated word, scaled from kB: "16384 kB" gives
    // 16777216. A missing key gives an empty value, which reads as 0.
    return v.section(u' ', 0, 0).toULongLong() * 1024u;
}

uint64_t roundUpToPowerOfTwo(uint64_t v)
{
    uint64_t p = 1;
    // Stops at 2^63 so the shift never wraps to 0; any v above 2^63 gives 2^63. A highest mapping
    // end just below 2^47 rounds to 2^47.
    while (p < v && p < (uint64_t(1) << 63))
        p <<= 1;
    return p;
}

// The size of this process's user address space: the top of the highest
// user mapping rounded up to a power of two (the kernel's TASK_SIZE, 128 TiB
// on x86-64), less when an address-space limit is set.
uint64_t userAddressSpace()
{
    uint64_t highest = 0;
    for (const QString& line : ReadSystemFile(QStringLiteral("proc/self/maps")).split(u'\n')) {
        bool ok = false;
        // Each maps line starts "start-end"; the end address is read as hex.
        const uint64_t end = line.section(u' ', 0, 0).section(u'-', 1, 1).toULongLong(&ok, 16);
        if (ok && end < (uint64_t(1) << 63)) // the vsyscall page lies in kernel space
            highest = std::max(highest, end);
    }
    uint64_t size =
        highest ? roundUpToPowerOfTwo(highest) : (sizeof(void*) == 8 ? uint64_t(1) << 47 : uint64_t(1) << 32);
    static const QRegularExpression limit(QStringLiteral("^Max address space\\s+(\\S+)"),
                                          QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = limit.match(ReadSystemFile(QStringLiteral("proc/self/limits")));
    bool ok = false;
    // A soft limit of "unlimited" does not parse, so it leaves the size uncapped.
    const uint64_t soft = m.captured(1).toULongLong(&ok);
    if (ok && soft < size)
        size = soft;
    return size;
}

// The message of an errno code without trailing blanks, line breaks or stops.
QString errorText(int code)
{
    QString message = QString::fromLocal8Bit(std::strerror(code));
    // Strips trailing blanks and stops, so the text reads as, for example, "2:No such file or
    // directory".
    while (!message.isEmpty() && (message.back().isSpace() || message.back() == u'.'))
        message.chop(1);
    return QString::number(code) + u':' + message;
}

// ------------------------------------------------------------ priorities

// Raises this thread's priority as far as it is allowed for a short
// measurement and puts the old priorities back, whatever happens.
class PriorityBoost {
public:
    PriorityBoost()
    {
        errno = 0;
        // getpriority may legitimately return -1, so success is judged by errno, which is cleared
        // first.
        nice_ = getpriority(PRIO_PROCESS, 0);
        haveNice_ = errno == 0;
        haveSched_ = pthread_getschedparam(pthread_self(), &policy_, &param_) == 0;
        setpriority(PRIO_PROCESS, 0, -20); // refused without the right: fine
        sched_param top{};
        top.sched_priority = sched_get_priority_max(SCHED_FIFO);
        // Asks for the real-time FIFO policy at its top priority; without the privilege the call
        // fails and the thread keeps its policy.
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &top);
    }
    ~PriorityBoost()
    {
        // Each setting is restored only if it was read successfully, the scheduling policy before
        // the nice value.
        if (haveSched_)
            pthread_setschedparam(pthread_self(), policy_, &param_);
        if (haveNice_)
            setpriority(PRIO_PROCESS, 0, nice_);
    }
    // Copying is deleted so the old priorities are restored exactly once.
    PriorityBoost(const PriorityBoost&) = delete;
    PriorityBoost& operator=(const PriorityBoost&) = delete;

private:
    int nice_ = 0;
    bool haveNice_ = false;
    int policy_ = SCHED_OTHER;
    sched_param param_{};
    bool haveSched_ = false;
};

bool monotonicNow(int64_t& ns)
{
    timespec t{};
    if (clock_gettime(CLOCK_MONOTONIC, &t) != 0)
        return false;
    // For example, 5 s and 250 ns give 5,000,000,250 ns.
    ns = int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    return true;
}

int countOnline(const QString& list)
{
    int n = 0;
    // Reads a CPU list such as "0-3,5": the range counts 4 and the single number counts 1, giving
    // 5. Malformed or reversed entries count nothing, and an empty list gives 0.
    for (const QString& part : list.trimmed().split(u',', Qt::SkipEmptyParts)) {
        bool okA = false, okB = false;
        const int a = part.section(u'-', 0, 0).toInt(&okA);
        // A part without a dash is a single CPU, so b equals a.
        const int b = part.contains(u'-') ? part.section(u'-', 1, 1).toInt(&okB) : a;
        if (okA && (okB || !part.contains(u'-')) && b >= a)
            n += b - a + 1;
    }
    return n;
}

QString machineName()
{
    utsname u{};
    return uname(&u) == 0 ? QString::fromUtf8(u.machine) : QString();
}
} // namespace

// ------------------------------------------------------------ names

QString GetUserNameStr()
{
    passwd pw{};
    passwd* found = nullptr;
    // The reentrant lookup uses a fixed 16 KiB buffer and the effective user; a failed call or an
    // unknown uid gives an empty name.
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    // The name is cut to 255 characters.
    return QString::fromLocal8Bit(found->pw_name).left(255);
}

QString GetComputerNameStr()
{
    // The whole host name: cutting it to a NetBIOS length would show a
    // different machine's name.
    QString name = ReadSystemFile(QStringLiteral("proc/sys/kernel/hostname")).trimmed();
    if (name.isEmpty()) {
        char host[256] = {};
        // Passing one byte less than the buffer keeps its final zero, so the name stays terminated
        // even when gethostname truncates.
        if (gethostname(host, sizeof host - 1) == 0)
            name = QString::fromLocal8Bit(host);
    }
    return name;
}

// ------------------------------------------------------------ display

QString ColorDepthText(int bits)
{
    // 2^bits via exp and log; FormatGrouped rounds the result, so 24 bits shows "16,777,216". Bits
    // 0, as used without a screen, gives "1 Colors - " with no name.
    const double colours = std::exp(bits * std::log(2.0));
    QString text = FormatGrouped(colours) + QStringLiteral(" Colors - ");
    switch (bits) {
    case 1: return text + QStringLiteral("MonoChrome");
    case 4: return text + QStringLiteral("16 Color");
    case 8: return text + QStringLiteral("256 Color (8 Bit)");
    case 16: return text + QStringLiteral("HiColor (16 Bit)");
    case 24: return text + QStringLiteral("TrueColor (24 Bit)");
    case 32: return text + QStringLiteral("TrueColor (32 Bit)");
    case 64: return text + QStringLiteral("UltraColor (64 Bit)");
    default: return text;
    }
}

QString GetColorDepthStr()
{
    // qGuiApp is null until a QGuiApplication exists.
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return ColorDepthText(screen ? screen->depth() : 0);
}

QStringList DisplayInfoLines(const QSize& primary, const QList<QRect>& monitors)
{
    QStringList lines;
    lines << QStringLiteral("Monitor Count: %1").arg(monitors.size())
          << QStringLiteral("Screen Width: %1").arg(primary.width())
          << QStringLiteral("Screen Height: %1").arg(primary.height());
    for (qsizetype i = 0; i < monitors.size(); ++i) {
        const QRect& r = monitors.at(i);
        // The monitor number is 1-based, while the ID and the indexed lines use the 0-based
        // position.
        lines << QStringLiteral("--- Monitor Number %1 ( ID: %2 ) ---").arg(i + 1).arg(i)
              << QStringLiteral("Monitor[%1] Left: %2").arg(i).arg(r.left())
              << QStringLiteral("Monitor[%1] Top: %2").arg(i).arg(r.top())
              << QStringLiteral("Monitor[%1] Width: %2").arg(i).arg(r.width())
              << QStringLiteral("Monitor[%1] Height: %2").arg(i).arg(r.height());
    }
    return lines;
}

bool GetDisplayInfo(QStringList& lines)
{
    try {
        lines.clear();
        // The throw is caught below, so the function returns false with lines empty.
        if (!qGuiApp || !QGuiApplication::primaryScreen())
            throw std::runtime_error("no screen");
        QList<QRect> monitors;
        for (const QScreen* s : QGuiApplication::screens())
            monitors << s->geometry();
        lines = DisplayInfoLines(QGuiApplication::primaryScreen()->size(), monitors);
        return true;
    } catch (...) {
        return false;
    }
}

// ------------------------------------------------------------ system

bool GetOSDescription(QString& text)
{
    text = TOSInfo::Description();
    return !text.isEmpty();
}

uint8_t GetOSCode() { return uint8_t(TOSInfo::Product()); }

QString GetWinVersionKey()
{
    return TOSInfo::IsWinNT() ? QStringLiteral("\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion")
                              : QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
}

bool GetRegisteredOwnerInfo(QStringList& lines)
{
    // There is no registry to hold an owner: the key cannot be opened, which
    // adds no lines and is no failure.
    lines.clear();
    return true;
}

// ------------------------------------------------------------ memory

bool GetMemoryStatusEx(TMemoryStatusEx& status)
{
    // The meminfo values come in kB and are scaled to bytes by kilobytes.
    const QHash<QString, QString> mem = procFields(ReadSystemFile(QStringLiteral("proc/meminfo")), u':');
    bool haveTotal = false;
    const uint64_t totalPhys = kilobytes(mem, QStringLiteral("MemTotal"), &haveTotal);
    if (!haveTotal)
        return false; // no memory service to ask
    status = TMemoryStatusEx{};
    status.dwLength = sizeof(TMemoryStatusEx);
    status.ullTotalPhys = totalPhys;
    bool haveAvailable = false;
    status.ullAvailPhys = kilobytes(mem, QStringLiteral("MemAvailable"), &haveAvailable);
    if (!haveAvailable) // kernels before 3.14
        status.ullAvailPhys = kilobytes(mem, QStringLiteral("MemFree")) + kilobytes(mem, QStringLiteral("Buffers")) +
            kilobytes(mem, QStringLiteral("Cached"));
    status.ullTotalPageFile = kilobytes(mem, QStringLiteral("SwapTotal"));
    status.ullAvailPageFile = kilobytes(mem, QStringLiteral("SwapFree"));
    status.ullTotalVirtual = userAddressSpace();
    const uint64_t used =
        kilobytes(procFields(ReadSystemFile(QStringLiteral("proc/self/status")), u':'), QStringLiteral("VmSize"));
    // Clamped at 0 so the unsigned subtraction cannot wrap.
    status.ullAvailVirtual = status.ullTotalVirtual > used ? status.ullTotalVirtual - used : 0;
    if (status.ullTotalPhys)
        status.dwMemoryLoad =
            uint32_t(100 - uint64_t(100.0 * double(status.ullAvailPhys) / double(status.ullTotalPhys)));
    return true;
}

void GetMemoryStatus(TMemoryStatus& status)
{
    status = TMemoryStatus{};
    status.dwLength = sizeof(TMemoryStatus);
    TMemoryStatusEx ex;
    // On failure the record stays zeroed except for dwLength.
    if (!GetMemoryStatusEx(ex))
        return;
    // The classic record saturates what does not fit 32 bits.
    const auto clip = [](uint64_t v) { return uint32_t(std::min<uint64_t>(v, 0xFFFFFFFFu)); };
    status.dwMemoryLoad = ex.dwMemoryLoad;
    status.dwTotalPhys = clip(ex.ullTotalPhys);
    status.dwAvailPhys = clip(ex.ullAvailPhys);
    status.dwTotalPageFile = clip(ex.ullTotalPageFile);
    status.dwAvailPageFile = clip(ex.ullAvailPageFile);
    status.dwTotalVirtual = clip(ex.ullTotalVirtual);
    status.dwAvailVirtual = clip(ex.ullAvailVirtual);
}

QStringList MemoryInfoLines(const TMemoryStatusEx& s)
{
    // Thrown so the percentage division never divides by zero; GetMemoryInfo turns the exception
    // into false.
    if (s.ullTotalPhys == 0)
        throw std::runtime_error("total physical memory is zero");
    const auto usedPercent = [](uint64_t available, uint64_t total) {
        return 100 - int(std::trunc(100.0 * double(available) / double(total)));
    };
    // A machine without swap has a page file of size 0, of which nothing is used.
    const int pageUsed = s.ullTotalPageFile ? usedPercent(s.ullAvailPageFile, s.ullTotalPageFile) : 0;
    return {QStringLiteral("--- Physical Memory ---"),
            QStringLiteral("Total Memory: ") + FormatGrouped(quint64(s.ullTotalPhys)),
            QStringLiteral("Available Memory: ") + FormatGrouped(quint64(s.ullAvailPhys)),
            QStringLiteral("Memory Used: %1%").arg(usedPercent(s.ullAvailPhys, s.ullTotalPhys)),
            QStringLiteral("--- Page Memory ---"),
            QStringLiteral("Total Page File Size: ") + FormatGrouped(quint64(s.ullTotalPageFile)),
            QStringLiteral("Available Page Size: ") + FormatGrouped(quint64(s.ullAvailPageFile)),
            QStringLiteral("Page File Used: %1%").arg(pageUsed),
            QStringLiteral("--- Virtual Memory ---"),
            QStringLiteral("Total Virtual Memory: ") + FormatGrouped(quint64(s.ullTotalVirtual)),
            QStringLiteral("Available Virtual Memory: ") + FormatGrouped(quint64(s.ullAvailVirtual))};
}

bool GetMemoryInfo(QStringList& lines)
{
    try {
        lines.clear();
        // The classic record caps every count at 4 GiB, so it only serves
        // where the extended service does not exist (the oldest systems).
        TMemoryStatusEx status;
        // GetMemoryStatus reads the same source. When the extended call fails, the classic record
        // is zeroed as well, its total of 0 makes MemoryInfoLines throw, and false is returned.
        if (!GetMemoryStatusEx(status)) {
            TMemoryStatus classic;
            GetMemoryStatus(classic);
            status = TMemoryStatusEx{};
            status.ullTotalPhys = classic.dwTotalPhys;
            status.ullAvailPhys = classic.dwAvailPhys;
            status.ullTotalPageFile = classic.dwTotalPageFile;
            status.ullAvailPageFile = classic.dwAvailPageFile;
            status.ullTotalVirtual = classic.dwTotalVirtual;
            status.ullAvailVirtual = classic.dwAvailVirtual;
        }
        lines = MemoryInfoLines(status);
        return true;
    } catch (...) {
        return false;
    }
}

// ------------------------------------------------------------ processor

QString ProcessorTypeName(uint32_t type)
{
    // Types not listed here, such as 8664, give "Unknown", which has no leading blank.
    switch (type) {
    case 386: return QStringLiteral(" 386");
    case 486: return QStringLiteral(" 486");
    case 586: return QStringLiteral(" Pentium");
    case 4000: return QStringLiteral(" MIPS Risc 4000");
    case 21064: return QStringLiteral(" ALPHA");
    default: return QStringLiteral("Unknown");
    }
}

TProcessorFacts ProcessorFactsFrom(const QString& cpuinfo, const QString& online, const QString& machine)
{
    TProcessorFacts f;
    // The first processor's block describes them all.
    const QHash<QString, QString> cpu = procFields(cpuinfo.section(QStringLiteral("\n\n"), 0, 0), u':');
    // Base 0 accepts both decimal and 0x-prefixed values, as the ARM fields use.
    const auto number = [&cpu](const char* key) { return cpu.value(QString::fromLatin1(key)).toInt(nullptr, 0); };
    const QString m = machine.toLower();
    int model = 0, stepping = 0;
    if (m == QLatin1String("x86_64") || m == QLatin1String("amd64") ||
        QRegularExpression(QStringLiteral("^i[3-6]86$")).match(m).hasMatch()) {
        const bool wide = m.endsWith(QLatin1String("64"));
        f.OemId = wide ? 9 : 0;
        f.Level = number("cpu family");
        model = number("model");
        stepping = number("stepping");
        // On 32-bit x86 the type follows the family: family 6 gives 586.
        f.ProcessorType = wide ? 8664 : (f.Level <= 3 ? 386 : f.Level == 4 ? 486 : 586);
    } else if (m.startsWith(QLatin1String("aarch64")) || m.startsWith(QLatin1String("arm"))) {
        f.OemId = m.startsWith(QLatin1String("aarch64")) || m == QLatin1String("arm64") ? 12 : 5;
        f.Level = number("CPU architecture");
        model = number("CPU variant");
        stepping = number("CPU revision");
    } else {
        f.OemId = 0xFFFF; // unknown architecture
    }
    // The model goes in the high byte and the stepping in the low byte: model 158 and stepping 10
    // give 0x9E0A, shown as "Rev. 158.10".
    f.Revision = uint16_t(((model & 0xFF) << 8) | (stepping & 0xFF));
    f.NumberOfProcessors = countOnline(online);
    // Falls back to the online-processor count from sysconf when the list is missing or
    // unreadable.
    if (f.NumberOfProcessors <= 0)
        f.NumberOfProcessors = int(sysconf(_SC_NPROCESSORS_ONLN));
    return f;
}

QStringList ProcessorInfoLines(const TProcessorFacts& f, int speedMHz)
{
    return {QStringLiteral("Processor ID: %1").arg(int32_t(f.OemId)),
            QStringLiteral("Numbers of Processors: %1").arg(f.NumberOfProcessors),
            QStringLiteral("Processor Type: ") + ProcessorTypeName(f.ProcessorType),
            QStringLiteral("Level %1  Rev. %2.%3").arg(f.Level).arg(f.Revision >> 8).arg(f.Revision & 0xFF),
            QStringLiteral("Processor Speed: %1 mHz").arg(speedMHz)};
}

bool GetProcessorInfo(QStringList& lines)
{
    try {
        lines.clear();
        const TProcessorFacts facts =
            ProcessorFactsFrom(ReadSystemFile(QStringLiteral("proc/cpuinfo")),
                               ReadSystemFile(QStringLiteral("sys/devices/system/cpu/online")), machineName());
        lines = ProcessorInfoLines(facts, GetCPUSpeed());
        return true;
    } catch (...) {
        return false;
    }
}

uint64_t ReadTimeStampCounter()
{
#ifdef DIALMIRA_HAS_TSC
    return __rdtsc();
#else
    return 0;
#endif
}

int CPUSpeedFrom(int64_t ticks, int64_t clockCounts, int64_t clockFrequency)
{
    // Returns 1 when nothing was measured.
    if (clockCounts <= 0 || ticks <= 0 || clockFrequency <= 0)
        return 1;
    // 128-bit product: no wrap however fast the clock or long the wait.
    const int64_t hz = int64_t(__int128(ticks) * clockFrequency / clockCounts);
    return int((hz + 500'000) / 1'000'000);
}

int GetCPUSpeed()
{
#ifndef DIALMIRA_HAS_TSC
    return 1; // no time-stamp counter to measure
#else
    constexpr int64_t kFrequency = 1'000'000'000; // the monotonic clock counts nanoseconds
    constexpr int64_t kGiveUpNs = 100'000'000;    // a counter that barely moves is not waited for
    int64_t c0 = 0, c1 = 0;
    uint64_t t0 = 0, t1 = 0;
    {
        // The boost ends with this block, so the priorities are restored before the result is
        // computed and also on the early return.
        PriorityBoost boost;
        t0 = ReadTimeStampCounter();
        if (!monotonicNow(c0))
            return 1;
        // Spins until the counter has moved more than a million ticks, about 0.33 ms at 3 GHz, or
        // until 100 ms have passed.
        do {
            t1 = ReadTimeStampCounter();
            monotonicNow(c1);
        } while (int64_t(t1 - t0) <= 1'000'000 && c1 - c0 < kGiveUpNs);
    }
    // The unsigned difference is taken first, so it stays right even if the counter wraps.
    return CPUSpeedFrom(int64_t(t1 - t0), c1 - c0, kFrequency);
#endif
}

// ------------------------------------------------------------ version

bool GetFileVersion(int& Major, int& Minor, int& Release, int& Build, QString& ErrorText, const QString& FileName)
{
    ErrorText.clear();
    // An empty file name means the running executable, found through the /proc/self/exe link.
    const QString path = FileName.isEmpty() ? QFile::symLinkTarget(QStringLiteral("/proc/self/exe")) : FileName;
    uint32_t ms = 0, ls = 0;
    const int error = ReadExeVersion(path, ms, ls);
    if (error != 0) {
        ErrorText = errorText(error);
        Major = Minor = Release = Build = 0;
        return false;
    }
    // Each 32-bit word holds two 16-bit parts: ms 0x00020005 gives major 2 and minor 5, and ls
    // splits into release and build the same way.
    Major = int(ms >> 16);
    Minor = int(ms & 0xFFFF);
    Release = int(ls >> 16);
    Build = int(ls & 0xFFFF);
    return true;
}

bool GetFileVersionStr(QString& Text, QString& ErrorText, const QString& FileName, bool ShortForm)
{
    Text.clear();
    int major = 0, minor = 0, release = 0, build = 0;
    if (!GetFileVersion(major, minor, release, build, ErrorText, FileName))
        return false;
    // The short form leaves out the build number.
    Text = ShortForm ? QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(release)
                     : QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build);
    return true;
}

// ------------------------------------------------------------ toolchain

QString GetCompilerName(bool ShortForm, bool Alternate)
{
#if __cplusplus > 202002L
    // Any standard newer than C++20 is labelled C++23.
    const QString standard = QStringLiteral("C++23");
#elif __cplusplus >= 202002L
    const QString standard = QStringLiteral("C++20");
#else
    const QString standard = QStringLiteral("C++17");
#endif
#if defined(__clang__)
    const QString version =
        QStringLiteral("%1.%2.%3").arg(__clang_major__).arg(__clang_minor__).arg(__clang_patchlevel__);
    // Alternate returns the compiler's own version string with its whitespace collapsed.
    if (Alternate)
        return QStringLiteral(__VERSION__).simplified();
    if (ShortForm)
        return QStringLiteral("clang++ %1").arg(__clang_major__);
    return QStringLiteral("Clang C++ %1 (%2)").arg(version, standard);
#elif defined(__GNUC__)
    const QString version = QStringLiteral("%1.%2.%3").arg(__GNUC__).arg(__GNUC_MINOR__).arg(__GNUC_PATCHLEVEL__);
    if (Alternate)
        return QStringLiteral("GCC ") + QStringLiteral(__VERSION__).simplified();
    if (ShortForm)
        return QStringLiteral("g++ %1").arg(__GNUC__);
    return QStringLiteral("GNU C++ %1 (%2)").arg(version, standard);
#else
    Q_UNUSED(ShortForm);
    Q_UNUSED(Alternate);
    return QStringLiteral("C++ (%1)").arg(standard);
#endif
}
