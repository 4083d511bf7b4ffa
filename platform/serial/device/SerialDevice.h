#pragma once
// One open serial device at the file-descriptor level: a tty node opened for
// exclusive use and put into raw mode with the port's character format and
// flow control, or a virtual null-modem port (a pseudo-terminal pair whose
// far side is published under a path of the user's choice).
//
// Everything here raises EComPort with the message the user is shown.

#include "platform/serial/device/SerialMarkedInput.h"
#include "platform/serial/device/SerialTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Breaks and line errors (framing, parity, overrun) seen since opening.
struct TSerialLineEvents {
    uint64_t breaks = 0;
    uint64_t errors = 0;
};

class TSerialDevice {
public:
    TSerialDevice();
    ~TSerialDevice();
    TSerialDevice(const TSerialDevice&) = delete;
    TSerialDevice& operator=(const TSerialDevice&) = delete;

    // Opens a device path, or builds a virtual port for "virtual:PATH".
    // shownAs names the port in messages ("COM7 (/dev/ttyUSB0)").
    void Open(const QString& devicePath, const QString& shownAs, const TSerialConfig& config);
    // Releases the device (and removes a virtual port's link). Never fails.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    bool IsVirtual() const { return !linkPath_.isEmpty(); }
    // The descriptor to watch for received bytes.
    int Handle() const { return fd_; }

    // Applies a new configuration to the open device.
    void Configure(const TSerialConfig& config);

    enum class ReadResult { Data, Empty, Lost };
    // Reads what is waiting, up to one buffer full, into out (marks of
    // marked input removed). Lost means the device hung up or failed;
    // *error then holds errno, or 0 for a hang-up.
    ReadResult Read(QByteArray& out, int* error);
    // Discards every received byte the driver still holds.
    void FlushInput();
    // Bytes the driver holds, not yet read.
    int InputWaiting() const;

    // TIOCM_* bits of the modem lines, or nothing when the device cannot
    // report them (a pseudo-terminal, for one).
    std::optional<int> ModemLines() const;
    // Raises or drops DTR; false when the device has no such line.
    bool SetDTR(bool on);
    // Nothing when the device keeps no account of them.
    std::optional<TSerialLineEvents> LineEvents() const;

private:
    void OpenTty(const QString& path);
    void OpenVirtual(const QString& linkPath);
    void TakeLinkLock(const QString& linkPath);
    void PublishLink(const QString& linkPath, const QString& target);
    [[noreturn]] void Fail(const QString& message) const;
    [[noreturn]] void FailErrno(int error, const QString& path) const;
    [[noreturn]] void FailPublish(const QString& linkPath, const QString& why) const;

    int fd_ = -1;           // what we read from
    int configFd_ = -1;     // where the termios settings go (the slave of a virtual port)
    int virtualSlave_ = -1; // held open so the master never sees a hang-up
    QString shownAs_;
    QString linkPath_;         // virtual port: the published link ...
    QString linkTarget_;       // ... and the pseudo-terminal it points to
    int linkLock_ = -1;        // held while the link is served ...
    QString lockPath_;         // ... on this file beside it
    bool hasCounters_ = false; // the driver counts breaks and errors (TIOCGICOUNT)
    bool marked_ = false;      // else errors are marked in the input (PARMRK)
    bool pty_ = false;         // a pseudo-terminal: no line, so no character format
    TSerialLineEvents countBase_;
    TSerialMarkedInput markedInput_;
    std::vector<char> buffer_;
};

// A device path "virtual:PATH" names a virtual null-modem port published at
// PATH. While a run serves it, that run holds a lock on PATH + ".lock"; a
// link without a held lock is stale and the next run replaces it.
inline const QString kVirtualDevicePrefix = QStringLiteral("virtual:");
// Where a virtual port's device path publishes its link ("virtual:PATH" ->
// PATH); empty for any other path.
QString VirtualLinkPath(const QString& devicePath);
// The lock file beside a virtual port's link.
QString VirtualLockPath(const QString& linkPath);

// Sets a rate the standard speed table lacks (termios2 with BOTHER); in a
// file of its own because the kernel's termios definitions clash with libc's.
bool SetCustomBaudRate(int fd, int baud);
