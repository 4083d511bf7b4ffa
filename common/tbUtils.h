#pragma once
// Facts about the machine, the running system and the executable, rendered as
// display text: single strings, or line lists for the sections of the About
// dialog's information tree. Every list collector empties its list first.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>

// The classic memory status record: 32-bit byte counts, 32 bytes long.
struct TMemoryStatus {
    uint32_t dwLength = 0;
    uint32_t dwMemoryLoad = 0;
    uint32_t dwTotalPhys = 0;
    uint32_t dwAvailPhys = 0;
    uint32_t dwTotalPageFile = 0;
    uint32_t dwAvailPageFile = 0;
    uint32_t dwTotalVirtual = 0;
    uint32_t dwAvailVirtual = 0;
};
static_assert(sizeof(TMemoryStatus) == 32);

// The extended memory status record: 64-bit byte counts, 64 bytes long.
struct TMemoryStatusEx {
    uint32_t dwLength = 0;
    uint32_t dwMemoryLoad = 0;
    uint64_t ullTotalPhys = 0;
    uint64_t ullAvailPhys = 0;
    uint64_t ullTotalPageFile = 0;
    uint64_t ullAvailPageFile = 0;
    uint64_t ullTotalVirtual = 0;
    uint64_t ullAvailVirtual = 0;
    uint64_t ullAvailExtendedVirtual = 0;
};
static_assert(sizeof(TMemoryStatusEx) == 64);

// Processor facts as the system-information record numbers them.
struct TProcessorFacts {
    uint32_t OemId = 0;         // architecture: 0 x86, 5 ARM, 9 x64, 12 ARM64
    int NumberOfProcessors = 0; // online
    uint32_t ProcessorType = 0; // 386, 486, 586, 8664, ...
    int Level = 0;              // the CPU family
    uint16_t Revision = 0;      // model in the high byte, stepping in the low one
};

// The operating-system code, determined once at start (20: not identified).
extern const uint8_t OSCode;

QString GetUserNameStr();
QString GetComputerNameStr();
QString GetColorDepthStr();
bool GetDisplayInfo(QStringList& lines);
bool GetOSDescription(QString& text);
bool GetMemoryInfo(QStringList& lines);
void GetMemoryStatus(TMemoryStatus& status);
bool GetMemoryStatusEx(TMemoryStatusEx& status);
bool GetProcessorInfo(QStringList& lines);
int GetCPUSpeed();
uint64_t ReadTimeStampCounter();
QString GetWinVersionKey();
bool GetRegisteredOwnerInfo(QStringList& lines);
uint8_t GetOSCode();
bool GetFileVersion(int& Major, int& Minor, int& Release, int& Build, QString& ErrorText,
                    const QString& FileName = QString());
bool GetFileVersionStr(QString& Text, QString& ErrorText, const QString& FileName = QString(), bool ShortForm = true);
QString GetCompilerName(bool ShortForm, bool Alternate);

// The renderings behind the collectors, from facts already gathered.
QString ColorDepthText(int bits);
QStringList DisplayInfoLines(const QSize& primary, const QList<QRect>& monitors);
// Raises an error when a total is zero where it makes a quotient undefined.
QStringList MemoryInfoLines(const TMemoryStatusEx& status);
QStringList ProcessorInfoLines(const TProcessorFacts& facts, int speedMHz);
QString ProcessorTypeName(uint32_t type);
// Facts from /proc/cpuinfo, the online-CPU list and the machine name.
TProcessorFacts ProcessorFactsFrom(const QString& cpuinfo, const QString& online, const QString& machine);
// The clock from a time-stamp-counter delta over a clock delta at a clock
// frequency, in whole megahertz, halves up; 1 when the clock did not move.
int CPUSpeedFrom(int64_t ticks, int64_t clockCounts, int64_t clockFrequency);
