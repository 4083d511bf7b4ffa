#pragma once
// Operating-system facts: a one-line description of the running system and
// its product classification. Linux is classified as "not identified".
// System files (/etc, /proc, /sys) are read below a root folder that can be
// moved, so the readers can be run against a prepared tree of files.

#include <QString>

enum class TOSProduct {
    Win32s,
    Win9xUnknown,
    Win95,
    Win98,
    WinMe,
    WinNTUnknown,
    WinNT4,
    Win2000,
    WinXP,
    WinServer2003,
    WinVista,
    WinServer2003R2,
    WinServer2008,
    WinServer2008R2,
    Win7,
    Win8,
    WinServer2012,
    Win8Point1,
    WinServer2012R2,
    WinLater,
    Unknown
};

// The folder that stands for "/" when system files are read ("/" unless set);
// returns the one before.
QString SetSystemRoot(const QString& root);
// The path of a system file below the root: SystemPath("proc/meminfo").
QString SystemPath(const QString& relative);
// The whole text of a system file; empty when it cannot be read.
QString ReadSystemFile(const QString& relative);

class TOSInfo {
public:
    static TOSProduct Product() { return TOSProduct::Unknown; }
    static bool IsWinNT() { return false; }
    // "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64, x86_64"
    static QString Description();
    // The same from its parts; the distribution name may be empty.
    static QString Description(const QString& prettyName, const QString& kernelRelease, const QString& machine);
    // PRETTY_NAME of os-release (else NAME, else "Linux").
    static QString DistributionName();
};
