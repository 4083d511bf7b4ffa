#pragma once
// Test kit for the serial layer: real pseudo-terminal pairs standing in for
// serial devices, a temporary settings file that maps port numbers to
// them through its "Devices" section, and the message of a failed opening.

#include "platform/base/Errors.h"
#include "platform/serial/port/ApdComPort.h"
#include "support/CoreHooks.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

// The master side of a pseudo-terminal; the port under test opens the slave
// path like any serial device node. Closing the master makes the device
// vanish as a pulled USB adapter does.
class TPtyPair {
public:
    TPtyPair()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            qFatal("no pseudo-terminal: %s", std::strerror(errno));
        char name[128] = {};
        ::ptsname_r(master_, name, sizeof name);
        slavePath_ = QString::fromLocal8Bit(name);
    }
    ~TPtyPair() { CloseMaster(); }
    TPtyPair(const TPtyPair&) = delete;
    TPtyPair& operator=(const TPtyPair&) = delete;

    const QString& SlavePath() const { return slavePath_; }
    int Master() const { return master_; }

    // Writes all bytes, as the sending encoder would.
    void Send(const QByteArray& bytes) const
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            QVERIFY2(n > 0, std::strerror(errno));
            done += n;
        }
    }

    void CloseMaster()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    QString slavePath_;
};

// A temporary settings file holding a "Devices" section; the serial layer
// reads its port map from here while the object lives. Ticks are shortened
// so that the open and close waits and the framer timeout run fast.
class TSerialTestSetup {
public:
    explicit TSerialTestSetup(int tickMs = 2)
        : tick_(Hooks::TickLength(tickMs)), devices_(Hooks::DevicesFile(IniPath()))
    {
    }

    QString IniPath() const { return dir_.filePath(QStringLiteral("Sonavix.ini")); }
    QString Folder() const { return dir_.path(); }

    // Writes the "Devices" section afresh: COMn=path for each entry.
    void Map(const QList<QPair<int, QString>>& entries) const
    {
        QFile f(IniPath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Devices]\r\n");
        for (const auto& [n, path] : entries)
            f.write(QStringLiteral("COM%1=%2\r\n").arg(n).arg(path).toLocal8Bit());
    }
    void Map(int n, const QString& path) const { Map({{n, path}}); }

private:
    QTemporaryDir dir_;
    TScopedHook tick_;
    TScopedHook devices_;
};

// Opens the port; the message it fails with, or nothing when it opened.
inline QString OpenError(TApdComPort& port)
{
    try {
        port.SetOpen(true);
    } catch (const EComPort& e) {
        return e.Message();
    }
    return QString();
}

// How QCOMPARE shows a configuration that differs.
inline char* toString(const TPortConfig& c)
{
    return QTest::toString(QStringLiteral("{%1, %2, %3, %4, %5, %6, %7, %8, %9}")
                               .arg(int(c.ComNumber))
                               .arg(int(c.Baud))
                               .arg(int(c.Parity))
                               .arg(int(c.DataBits))
                               .arg(int(c.StopBits))
                               .arg(int(c.HWFlowOptions))
                               .arg(int(c.SWFlowOptions))
                               .arg(int(c.XOnChar))
                               .arg(int(c.XOffChar)));
}
