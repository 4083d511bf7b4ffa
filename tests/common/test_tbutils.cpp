// System-information collectors against a prepared tree of system files.
#include "common/tbFormat.h"
#include "common/tbUtils.h"
#include "platform/system/OSInfo.h"
#include "support/TestHooks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <elf.h>
#include <sys/resource.h>

namespace {
// The fixture root comes from a build-time macro.
const QString kFixtures = QStringLiteral(DIALMIRA_FIXTURES);

// A copy of the fixture tree whose files a test may change.
struct FixtureCopy {
    QTemporaryDir dir;
    // Copies each listed fixture file to the same relative path in a temporary tree, creating the
    // directories first, so a test can change files without touching the shared fixtures.
    FixtureCopy()
    {
        for (const char* relative :
             {"etc/os-release", "proc/meminfo", "proc/self/status", "proc/self/limits", "proc/self/maps",
              "proc/cpuinfo", "proc/sys/kernel/hostname", "sys/devices/system/cpu/online"}) {
            const QString rel = QString::fromLatin1(relative);
            QDir().mkpath(QFileInfo(dir.filePath(rel)).path());
            QFile::copy(kFixtures + u'/' + rel, dir.filePath(rel));
        }
    }
    void write(const QString& rel, const QByteArray& text)
    {
        QFile f(dir.filePath(rel));
        // Truncate replaces the copied fixture's content entirely, rather than overwriting only
        // its start.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
};

// A small 32-bit ELF file, in either byte order, with or without the
// version section.
QByteArray elf32(bool bigEndian, bool withVersion, uint32_t ms = 0, uint32_t ls = 0)
{
    // Writes the value's low byte first, unless the big-endian layout is chosen.
    const auto put16 = [bigEndian](QByteArray& b, int at, uint16_t v) {
        b[at] = char(bigEndian ? v >> 8 : v);
        b[at + 1] = char(bigEndian ? v : v >> 8);
    };
    const auto put32 = [bigEndian](QByteArray& b, int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (bigEndian ? 24 - 8 * i : 8 * i));
    };
    // The string table starts with a null byte, so ".shstrtab" is at offset 1 and
    // ".dialmira_version" at offset 11, the offsets given to the section headers below.
    const QByteArray names("\0.shstrtab\0.dialmira_version\0", 29);
    const int namesAt = int(sizeof(Elf32_Ehdr));
    // The header is 52 bytes, plus 29 bytes of names is 81. The extra 3 bytes bring the version
    // data to offset 84, a multiple of 4.
    const int dataAt = namesAt + int(names.size()) + 3;
    // The version data is two 32-bit words, so the section headers follow 8 bytes later.
    const int shoff = dataAt + 8;
    const int shnum = withVersion ? 3 : 2;
    // The buffer is zero-filled, so section header 0 stays the required null entry.
    QByteArray b(shoff + shnum * int(sizeof(Elf32_Shdr)), '\0');
    b[0] = 0x7f, b[1] = 'E', b[2] = 'L', b[3] = 'F';
    b[EI_CLASS] = ELFCLASS32;
    b[EI_DATA] = char(bigEndian ? ELFDATA2MSB : ELFDATA2LSB);
    b[EI_VERSION] = EV_CURRENT;
    put16(b, offsetof(Elf32_Ehdr, e_type), ET_EXEC);
    put32(b, offsetof(Elf32_Ehdr, e_shoff), uint32_t(shoff));
    put16(b, offsetof(Elf32_Ehdr, e_ehsize), sizeof(Elf32_Ehdr));
    put16(b, offsetof(Elf32_Ehdr, e_shentsize), sizeof(Elf32_Shdr));
    put16(b, offsetof(Elf32_Ehdr, e_shnum), uint16_t(shnum));
    // Section 1 holds the section names, so the reader resolves sh_name offsets through it.
    put16(b, offsetof(Elf32_Ehdr, e_shstrndx), 1);
    b.replace(namesAt, int(names.size()), names);
    put32(b, dataAt, ms);
    put32(b, dataAt + 4, ls);
    const auto header = [&](int index, uint32_t name, uint32_t type, uint32_t offset, uint32_t size) {
        const int at = shoff + index * int(sizeof(Elf32_Shdr));
        put32(b, at + offsetof(Elf32_Shdr, sh_name), name);
        put32(b, at + offsetof(Elf32_Shdr, sh_type), type);
        put32(b, at + offsetof(Elf32_Shdr, sh_offset), offset);
        put32(b, at + offsetof(Elf32_Shdr, sh_size), size);
    };
    header(1, 1, SHT_STRTAB, uint32_t(namesAt), uint32_t(names.size()));
    if (withVersion)
        header(2, 11, SHT_PROGBITS, uint32_t(dataAt), 8);
    return b;
}

// Returns the file's path whether or not the write succeeded.
QString writeFile(QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return f.fileName();
}
} // namespace

class TestTbUtils : public QObject {
    Q_OBJECT
    std::optional<TScopedHook> root_;
private slots:
    // Every test starts with system files read from the fixture tree. Tests that need altered
    // files install their own root on top.
    void init() { root_.emplace(Hooks::SystemRoot(kFixtures)); }
    void cleanup() { root_.reset(); }

    void numberFormats()
    {
        QCOMPARE(FormatGrouped(quint64(16777216)), QStringLiteral("16,777,216"));
        // Non-integers are rounded before grouping: 999.5 becomes 1,000.
        QCOMPARE(FormatGrouped(999.5), QStringLiteral("1,000"));
        QCOMPARE(FormatGrouped(qint64(-1234)), QStringLiteral("-1,234"));
        QCOMPARE(FormatGrouped(quint64(18446744073709551615ull)), QStringLiteral("18,446,744,073,709,551,615"));
    }

    void upToTwoDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Whole values lose their decimals, and values below one lose the leading zero.
        QTest::newRow("2000 ms") << 1000 / 2000.0 << ".5";
        QTest::newRow("1000 ms") << 1000 / 1000.0 << "1";
        QTest::newRow("500 ms") << 1000 / 500.0 << "2";
        // 1000 / 333 ≈ 3.003 rounds to two decimals as 3.00, shown as 3. Likewise 1.996 becomes 2.
        QTest::newRow("333 ms") << 1000 / 333.0 << "3";
        QTest::newRow("250 ms") << 1000 / 250.0 << "4";
        QTest::newRow("rounded up") << 1.996 << "2";
        QTest::newRow("two decimals") << 1000 / 300.0 << "3.33";
        // Zero gives an empty string rather than "0".
        QTest::newRow("zero") << 0.0 << "";
    }
    void upToTwoDecimals()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatUpToTwoDecimals(value), text);
    }

    void dateTimeLeavesOutMidnight()
    {
        const QDateTime midnight(QDate(2024, 3, 9), QTime(0, 0));
        // At exactly midnight, only the date is printed, in the system's short format.
        QCOMPARE(DateTimeToStr(midnight), QLocale::system().toString(midnight.date(), QLocale::ShortFormat));
        const QString later = DateTimeToStr(midnight.addMSecs(1000 * (13 * 3600 + 5 * 60 + 7)));
        // Either spelling is accepted, since the system locale may use a 24-hour or 12-hour clock.
        QVERIFY2(later.contains(QStringLiteral("13:05:07")) || later.contains(QStringLiteral("1:05:07")),
                 qPrintable(later));
        QVERIFY(DateTimeToStr(midnight.addSecs(1)) != DateTimeToStr(midnight)); // one second past is not midnight
    }

    void colorDepth_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("text");
        // The count is 2 to the power of the bits, grouped with commas.
        QTest::newRow("24") << 24 << "16,777,216 Colors - TrueColor (24 Bit)";
        QTest::newRow("32") << 32 << "4,294,967,296 Colors - TrueColor (32 Bit)";
        QTest::newRow("8") << 8 << "256 Colors - 256 Color (8 Bit)";
        QTest::newRow("1") << 1 << "2 Colors - MonoChrome";
        // Depths without a name keep the trailing dash and blank with nothing after.
        QTest::newRow("15 has no name") << 15 << "32,768 Colors - ";
        QTest::newRow("2 has no name") << 2 << "4 Colors - ";
    }
    void colorDepth()
    {
        QFETCH(int, bits);
        QFETCH(QString, text);
        QCOMPARE(ColorDepthText(bits), text);
    }

    void displayLinesForTwoMonitors()
    {
        // The layout is three summary lines, then a heading and four lines per monitor: 3 + 2 × 5
        // = 13. Negative positions of a monitor to the left are kept.
        QCOMPARE(DisplayInfoLines(QSize(1920, 1080), {QRect(0, 0, 1920, 1080), QRect(-1280, 56, 1280, 1024)}),
                 (QStringList{"Monitor Count: 2", "Screen Width: 1920", "Screen Height: 1080",
                              "--- Monitor Number 1 ( ID: 0 ) ---", "Monitor[0] Left: 0", "Monitor[0] Top: 0",
                              "Monitor[0] Width: 1920", "Monitor[0] Height: 1080", "--- Monitor Number 2 ( ID: 1 ) ---",
                              "Monitor[1] Left: -1280", "Monitor[1] Top: 56", "Monitor[1] Width: 1280",
                              "Monitor[1] Height: 1024"}));
        // The stale entry checks that the collector replaces the list rather than appending to it.
        QStringList lines{"stale"};
        QVERIFY(GetDisplayInfo(lines)); // the offscreen platform's one screen
        QCOMPARE(lines.at(0), QStringLiteral("Monitor Count: 1"));
        QCOMPARE(lines.at(3), QStringLiteral("--- Monitor Number 1 ( ID: 0 ) ---"));
        // One monitor gives 3 + 5 = 8 lines.
        QCOMPARE(lines.size(), 8);
    }

    void memoryLinesFromTheSystemFiles()
    {
        QStringList lines{"stale"};
        QVERIFY(GetMemoryInfo(lines));
        QCOMPARE(lines,
                 (QStringList{
                     "--- Physical Memory ---", "Total Memory: 16,694,693,888", "Available Memory: 10,113,580,032",
                     "Memory Used: 40%", "--- Page Memory ---", "Total Page File Size: 2,147,479,552",
                     "Available Page Size: 1,610,609,664", "Page File Used: 25%", "--- Virtual Memory ---",
                     "Total Virtual Memory: 140,737,488,355,328", "Available Virtual Memory: 140,736,669,155,328"}));
        // The classic record would have capped these at 4 GiB.
        TMemoryStatus classic;
        // The fixture's total exceeds what 32 bits hold, so the older record caps the total at
        // 0xFFFFFFFF.
        GetMemoryStatus(classic);
        QCOMPARE(classic.dwLength, 32u);
        QCOMPARE(classic.dwTotalPhys, 0xFFFFFFFFu);
        QCOMPARE(OSCode, uint8_t(20));
    }

    void memoryVariants_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no swap") << "proc/meminfo"
                                 << QByteArray(
                                        "MemTotal: 1000 kB\nMemAvailable: 333 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n")
                                 << true << 7 << "Page File Used: 0%";
        // 333 of 1000 is 33.3 percent free, truncated to 33, so 100 − 33 = 67 percent used.
        QTest::newRow("100 - truncated free share")
            << "proc/meminfo" << QByteArray("MemTotal: 1000 kB\nMemAvailable: 333 kB\n") << true << 3
            << "Memory Used: 67%";
        // Without MemAvailable, free + buffers + cached = 300 kB is used, reported in bytes as
        // 307,200.
        QTest::newRow("old kernel without MemAvailable")
            << "proc/meminfo" << QByteArray("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 150 kB\n")
            << true << 2 << "Available Memory: 307,200";
        // A finite address-space limit becomes the total virtual memory.
        QTest::newRow("address-space limit")
            << "proc/self/limits"
            << QByteArray("Max address space         4294967296           unlimited            bytes\n") << true << 9
            << "Total Virtual Memory: 4,294,967,296";
        // A zero total makes the collector fail, as does the missing file in the next row, whose
        // empty text means delete.
        QTest::newRow("zero total") << "proc/meminfo" << QByteArray("MemTotal: 0 kB\n") << false << 0 << "";
        QTest::newRow("no memory service") << "proc/meminfo" << QByteArray() << false << 0 << "";
    }
    void memoryVariants()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(int, line);
        QFETCH(QString, expected);
        FixtureCopy tree;
        if (text.isEmpty())
            QFile::remove(tree.dir.filePath(file));
        else
            tree.write(file, text);
        // Installs a root pointing at the altered copy, kept alive until the test returns.
        const auto root = Hooks::SystemRoot(tree.dir.path());
        QStringList lines;
        QCOMPARE(GetMemoryInfo(lines), ok);
        if (ok)
            QCOMPARE(lines.at(line), expected);
    }

    void processorFromCpuinfo()
    {
        // Parsing is separate from reading, so the same facts code runs here on fixture files and
        // below on literal text.
        const TProcessorFacts f = ProcessorFactsFrom(ReadSystemFile(QStringLiteral("proc/cpuinfo")),
                                                     ReadSystemFile(QStringLiteral("sys/devices/system/cpu/online")),
                                                     QStringLiteral("x86_64"));
        QCOMPARE(ProcessorInfoLines(f, 3192),
                 (QStringList{"Processor ID: 9", "Numbers of Processors: 5", "Processor Type: Unknown",
                              "Level 6  Rev. 158.10", "Processor Speed: 3192 mHz"}));
    }

    void processorVariants_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QString>("cpuinfo");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("Pentium family") << "i686"
                                        << "cpu family\t: 6\nmodel\t\t: 3\nstepping\t: 4\n"
                                        << QStringList{"Processor ID: 0", "Processor Type:  Pentium",
                                                       "Level 6  Rev. 3.4"};
        QTest::newRow("486") << "i486"
                             << "cpu family\t: 4\nmodel\t: 8\nstepping\t: 0\n"
                             << QStringList{"Processor ID: 0", "Processor Type:  486", "Level 4  Rev. 8.0"};
        // The variant is read as hexadecimal, so 0x1 and revision 4 make the revision text 1.4.
        QTest::newRow("ARM64") << "aarch64"
                               << "CPU architecture: 8\nCPU variant\t: 0x1\nCPU revision\t: 4\n"
                               << QStringList{"Processor ID: 12", "Processor Type: Unknown", "Level 8  Rev. 1.4"};
        QTest::newRow("ARM") << "armv7l"
                             << "CPU architecture: 7\nCPU variant\t: 0x0\nCPU revision\t: 3\n"
                             << QStringList{"Processor ID: 5", "Processor Type: Unknown", "Level 7  Rev. 0.3"};
    }
    void processorVariants()
    {
        QFETCH(QString, machine);
        QFETCH(QString, cpuinfo);
        QFETCH(QStringList, lines);
        // An online list of "0" gives one processor. The speed line is left out of the checks.
        const QStringList got = ProcessorInfoLines(ProcessorFactsFrom(cpuinfo, QStringLiteral("0"), machine), 1);
        QCOMPARE(got.at(0), lines.at(0));
        QCOMPARE(got.at(1), QStringLiteral("Numbers of Processors: 1"));
        QCOMPARE(got.at(2), lines.at(1));
        QCOMPARE(got.at(3), lines.at(2));
    }

    void cpuSpeedArithmetic()
    {
        // The results match a × c / (b × 1,000,000), rounded: 5,000,000 × 10⁹ / 10¹² = 5000 MHz,
        // which must not wrap.
        QCOMPARE(CPUSpeedFrom(5'000'000, 1'000'000, 1'000'000'000), 5000); // beyond 4.29 GHz, no wrap
        // 1,499,999 gives 1499.999, which rounds to 1500.
        QCOMPARE(CPUSpeedFrom(1'499'999, 1'000'000, 1'000'000'000), 1500); // halves up
        // A zero elapsed count gives 1 instead of a division by zero.
        QCOMPARE(CPUSpeedFrom(1'000'001, 0, 1'000'000'000), 1);            // clock did not move
    }

    void cpuSpeedMeasuresAndRestoresPriorities()
    {
        // getpriority can legitimately return -1, so errno is cleared first to tell a real error
        // from that value.
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, 0);
        int policy = -1;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        const int mhz = GetCPUSpeed();
#if defined(__x86_64__) || defined(__i386__)
        // Only x86 builds measure a speed. Other architectures report 1.
        QVERIFY2(mhz > 50 && mhz < 20000, qPrintable(QString::number(mhz)));
#else
        QCOMPARE(mhz, 1);
#endif
        // The measurement must leave the nice value and the thread's scheduling policy and
        // priority as they were.
        QCOMPARE(getpriority(PRIO_PROCESS, 0), nice);
        int policyAfter = -1;
        sched_param paramAfter{};
        pthread_getschedparam(pthread_self(), &policyAfter, &paramAfter);
        QCOMPARE(policyAfter, policy);
        QCOMPARE(paramAfter.sched_priority, param.sched_priority);
        QStringList lines;
        QVERIFY(GetProcessorInfo(lines));
        QCOMPARE(lines.size(), 5);
    }

    void operatingSystemAndNames()
    {
        QString text;
        QVERIFY(GetOSDescription(text));
        QVERIFY2(text.startsWith(QStringLiteral("Debian GNU/Linux 12 (bookworm), Linux ")), qPrintable(text));
        QCOMPARE(
            TOSInfo::Description(QStringLiteral("Fedora Linux 39"), QStringLiteral("6.5.6"), QStringLiteral("x86_64")),
            QStringLiteral("Fedora Linux 39, Linux 6.5.6, x86_64"));
        QCOMPARE(GetOSCode(), uint8_t(20));
        // The fixture's host name is longer than 15 characters and must come back whole.
        QCOMPARE(GetComputerNameStr(), QStringLiteral("bench-rds-encoder-station-07")); // longer than 15, whole
        QVERIFY(!GetUserNameStr().isEmpty());
        QStringList lines{"stale"};
        QVERIFY(GetRegisteredOwnerInfo(lines));
        // Succeeds with an empty list, after clearing the stale entry.
        QVERIFY(lines.isEmpty());
    }

    void versionOfThisBuild()
    {
        int major = -1, minor = -1, release = -1, build = -1;
        QString error = QStringLiteral("stale");
        // Without a path, the version is read from the running test program itself, and success
        // clears the error text.
        QVERIFY(GetFileVersion(major, minor, release, build, error)); // this test program
        QCOMPARE((QList<int>{major, minor, release, build}),
                 (QList<int>{DIALMIRA_VERSION_MAJOR, DIALMIRA_VERSION_MINOR, DIALMIRA_VERSION_PATCH,
                             DIALMIRA_VERSION_TWEAK}));
        QVERIFY(error.isEmpty());
        QString text;
        QVERIFY(GetFileVersionStr(text, error, QStringLiteral(DIALMIRA_EXE), false));
        QCOMPARE(text,
                 QStringLiteral("%1.%2.%3.%4")
                     .arg(DIALMIRA_VERSION_MAJOR)
                     .arg(DIALMIRA_VERSION_MINOR)
                     .arg(DIALMIRA_VERSION_PATCH)
                     .arg(DIALMIRA_VERSION_TWEAK));
        QVERIFY(GetFileVersionStr(text, error, QStringLiteral(DIALMIRA_EXE), true));
        // The brief form has three numbers, so only two dots.
        QCOMPARE(text.count(u'.'), 2);
    }

    void versionOfOtherFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("version"); // empty: no version
        QTest::addColumn<QString>("error");
        // Each 32-bit word splits into a high and a low 16-bit half: 0x00020003 and 0x00040005
        // give 2.3.4.5.
        QTest::newRow("32-bit little-endian") << elf32(false, true, 0x00020003, 0x00040005) << "2.3.4.5"
                                              << "";
        QTest::newRow("32-bit big-endian") << elf32(true, true, 0x00070000, 0x0001FFFF) << "7.0.1.65535"
                                           << "";
        QTest::newRow("ELF without the section") << elf32(false, false) << ""
                                                 << "61:No data available";
        QTest::newRow("not ELF") << QByteArray("just text\n") << ""
                                 << "8:Exec format error";
        // 40 bytes is shorter than the 52-byte ELF header, so it is refused like a file that is
        // not ELF.
        QTest::newRow("cut short") << elf32(false, true).left(40) << ""
                                   << "8:Exec format error";
    }
    void versionOfOtherFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, version);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("file"), bytes);
        QString text = QStringLiteral("stale"), errorText;
        QCOMPARE(GetFileVersionStr(text, errorText, path, false), version.size() > 0);
        QCOMPARE(text, version);
        QCOMPARE(errorText, error);
    }

    void versionOfAMissingFile()
    {
        int major = 9, minor = 9, release = 9, build = 9;
        QString error;
        QVERIFY(!GetFileVersion(major, minor, release, build, error, QStringLiteral("/nonexistent/dialmira")));
        // On failure, all four outputs are reset to 0 rather than left as they were.
        QCOMPARE((QList<int>{major, minor, release, build}), (QList<int>{0, 0, 0, 0}));
        QCOMPARE(error, QStringLiteral("2:No such file or directory"));
    }

    void compilerNames()
    {
        const QString full = GetCompilerName(false, false), brief = GetCompilerName(true, false),
                      alternate = GetCompilerName(false, true);
#if defined(__clang__)
        QVERIFY(brief.startsWith(QStringLiteral("clang++ ")));
#else
        QVERIFY(brief.startsWith(QStringLiteral("g++ ")));
        QVERIFY(full.startsWith(QStringLiteral("GNU C++ ")));
#endif
        QVERIFY(full.endsWith(QStringLiteral("(C++20)")));
        // The alternate form must differ from both the full and the brief names.
        QVERIFY(!alternate.isEmpty() && alternate != full && alternate != brief);
    }
};

QTEST_MAIN(TestTbUtils)
#include "test_tbutils.moc"
