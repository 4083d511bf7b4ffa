#pragma once
// One open serial device at the file-descriptor level: a tty node opened for
// exclusive use and put into raw mode with the port's character format and
// flow control, or a virtual null-modem port (a pseudo-terminal pair whose
// far side is published under a path of the user's choice).
//
// Everything here raises EComPort with the message the user is shown.

#include "platform/serial/device/PortDevice.h"
#include "platform/serial/device/SerialMarkedInput.h"
#include "platform/serial/device/SerialTypes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TSerialDevice : public TPortDevice {
public:
    TSerialDevice();
    ~TSerialDevice() override;
    TSerialDevice(const TSerialDevice&) = delete;
    TSerialDevice& operator=(const TSerialDevice&) = delete;

    // Opens a device path, or builds a virtual port for "virtual:PATH".
    // shownAs names the port in messages ("COM7 (/dev/ttyUSB0)").
    void Open(const QString& devicePath, const QString& shownAs, const TPortConfig& config);
    // Releases the device (and removes a virtual port's link). Never fails.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    bool IsVirtual() const { return !linkPath_.isEmpty(); }
    // TPortDevice. Read removes the marks of marked input; a
    // pseudo-terminal reports no modem lines.
    int Handle() const override { return fd_; }
    void Configure(const TPortConfig& config) override;
    ReadResult Read(QByteArray& out, int* error) override;
    void FlushInput() override;
    int InputWaiting() const override;
    std::optional<TModemLines> ModemLines() const override;
    std::optional<TSerialLineEvents> LineEvents() const override;
    bool SetDTR(bool on) override;

private:
    void OpenTty(const QString& path);
    void OpenVirtual(const QString& linkPath);
    void TakeLinkLock(const QString& linkPath);
    void PublishLink(const QString& linkPath, const QString& target);
    [[noreturn]] void Fail(const QString& message) const;
    [[noreturn]] void FailErrno(int error, const QString& path) const;
    [[noreturn]] void FailPublish(const QString& linkPath, const QString& why) const;

    // The link and the lock a run that ends without closing the port must
    // still remove, as its last word (platform/base/LastWords.h).
    struct TLeftBehind;
    std::unique_ptr<TLeftBehind> leftBehind_;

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
    std::vector<char> buffer_; // raw bytes of marked input
};

// Opens a TSerialDevice: the port component's way to its devices.
std::unique_ptr<TPortDevice> OpenSerialDevice(const QString& devicePath, const QString& shownAs,
                                              const TPortConfig& config);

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
