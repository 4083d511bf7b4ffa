#include "platform/serial/device/SerialDevice.h"

#include "platform/base/Errors.h"
#include "platform/base/LastWords.h"
#include "platform/base/NativeName.h"
#include "platform/serial/device/DeviceAccess.h"
#include "platform/serial/device/SerialTermios.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
constexpr size_t kReadBufferSize = 65536;
const QString kNoDevice = QStringLiteral("ie_BadId - Specified comport doesn't exist");
const QString kBusy = QStringLiteral("ie_Open - device already open");

QByteArray nativePath(const QString& path) { return NativeName::ToBytes(path); }

// The path a symbolic link points to, made absolute; empty when path is no
// link.
QString linkTarget(const QString& path)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink(nativePath(path).constData(), target, sizeof target);
    if (length < 0 || length == ssize_t(sizeof target))
        return QString();
    const QString name = NativeName::FromBytes(QByteArrayView(target, length));
    return name.startsWith(u'/') ? name : QDir::cleanPath(QFileInfo(path).absolutePath() + u'/' + name);
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool isPseudoTerminal(int fd)
{
    constexpr unsigned kPtySlaveMajorFirst = 136, kPtySlaveMajorLast = 143; // UNIX98_PTY_SLAVE_MAJOR ...
    struct stat st { };
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= kPtySlaveMajorFirst &&
        major(st.st_rdev) <= kPtySlaveMajorLast;
}

} // namespace

QString VirtualLockPath(const QString& linkPath) { return linkPath + QStringLiteral(".lock"); }

// Prepared when the link is published, so that removing it takes only
// readlink and unlink, which a signal handler may call.
struct TSerialDevice::TLeftBehind {
    QByteArray link, target, lock;
    int word = 0;

    static void Remove(void* context) noexcept
    {
        const auto* left = static_cast<const TLeftBehind*>(context);
        // Only our own link goes, as at Close.
        char target[PATH_MAX];
        const ssize_t length = ::readlink(left->link.constData(), target, sizeof target);
        if (length == left->target.size() && std::memcmp(target, left->target.constData(), size_t(length)) == 0)
            ::unlink(left->link.constData());
        ::unlink(left->lock.constData());
    }
};

QString VirtualLinkPath(const QString& devicePath)
{
    return devicePath.startsWith(kVirtualDevicePrefix, Qt::CaseInsensitive)
        ? devicePath.mid(kVirtualDevicePrefix.size())
        : QString();
}

std::unique_ptr<TPortDevice> OpenSerialDevice(const QString& devicePath, const QString& shownAs,
                                              const TPortConfig& config)
{
    auto device = std::make_unique<TSerialDevice>();
    device->Open(devicePath, shownAs, config);
    return device;
}

TSerialDevice::TSerialDevice() = default;

TSerialDevice::~TSerialDevice() { Close(); }

void TSerialDevice::Fail(const QString& message) const
{
    throw EComPort(QStringLiteral("%1\nPort: %2").arg(message, shownAs_));
}

void TSerialDevice::FailPublish(const QString& linkPath, const QString& why) const
{
    Fail(QStringLiteral("The virtual port cannot be published at %1: %2").arg(linkPath, why));
}

void TSerialDevice::FailErrno(int error, const QString& path) const
{
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO: // a ttyS node without a UART behind it
        Fail(kNoDevice);
    case EBUSY:
    case EWOULDBLOCK: Fail(kBusy);
    case EACCES:
    case EPERM: Fail(AccessRefusedMessage(path, errnoText(error), NodeOwnership(path)));
    default: Fail(QStringLiteral("%1: %2").arg(path, errnoText(error)));
    }
}

void TSerialDevice::Open(const QString& devicePath, const QString& shownAs, const TPortConfig& config)
{
    Close();
    shownAs_ = shownAs;
    const QString link = VirtualLinkPath(devicePath);
    try {
        if (!link.isEmpty())
            OpenVirtual(link);
        else
            OpenTty(devicePath);
        Configure(config);
    } catch (...) {
        Close();
        throw;
    }
    // Raise DTR and RTS; a device without modem lines simply has none.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd_, TIOCMBIS, &lines);
}

void TSerialDevice::OpenTty(const QString& path)
{
    const int fd = ::open(nativePath(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        FailErrno(errno, path);
    fd_ = configFd_ = fd;
    if (!::isatty(fd))
        Fail(kNoDevice + QStringLiteral(" (%1 is not a serial device)").arg(path));
    // flock holds against every other opener, root included; TIOCEXCL keeps
    // programs that do not lock from opening the tty at all.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0)
        FailErrno(errno, path);
    pty_ = isPseudoTerminal(fd);
    serial_icounter_struct ic{};
    hasCounters_ = ::ioctl(fd, TIOCGICOUNT, &ic) == 0;
    // A pseudo-terminal has no line to have errors or breaks on. Marking
    // would only cost: the terminal layer then looks at every byte on its
    // way in, where raw input is copied in blocks.
    marked_ = !hasCounters_ && !pty_;
    countBase_ = {uint64_t(ic.brk), uint64_t(ic.frame) + ic.parity + ic.overrun + ic.buf_overrun};
}

void TSerialDevice::OpenVirtual(const QString& linkPath)
{
    // The lock comes first: a port that another run serves gets no
    // pseudo-terminal of ours and its link stays as it is.
    TakeLinkLock(linkPath);
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
        FailErrno(errno, QStringLiteral("/dev/ptmx"));
    fd_ = master;
    char name[128] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0)
        FailErrno(errno, QStringLiteral("/dev/ptmx"));
    virtualSlave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (virtualSlave_ < 0)
        FailErrno(errno, QString::fromLocal8Bit(name));
    configFd_ = virtualSlave_;
    pty_ = true;
    PublishLink(linkPath, QString::fromLocal8Bit(name));
    leftBehind_.reset(new TLeftBehind{nativePath(linkPath_), nativePath(linkTarget_), nativePath(lockPath_)});
    leftBehind_->word = LastWords::Add(&TLeftBehind::Remove, leftBehind_.get());
}

// A link counts as served only while the run that published it lives: that
// run holds an flock on the lock file beside it, and the kernel lets go of
// the lock when the run ends, however it ends. Whoever gets the lock may
// therefore replace the link, wherever it points now.
void TSerialDevice::TakeLinkLock(const QString& linkPath)
{
    const QString lockPath = VirtualLockPath(linkPath);
    const QByteArray path = nativePath(lockPath);
    auto refuse = [&](const QString& why) { FailPublish(linkPath, QStringLiteral("%1 (%2)").arg(lockPath, why)); };
    // The run that held the lock removes its file on closing; a file opened
    // just before that locks nothing, so the lock counts only when the path
    // still names the file it was taken on.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Never through a symbolic link, and never anything but a plain file.
        const int fd =
            ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0)
            refuse(errnoText(errno));
        struct stat held { };
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            refuse(QStringLiteral("not a lock file"));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                Fail(kBusy); // another run serves this link right now
            refuse(errnoText(error));
        }
        struct stat named { };
        if (::stat(path.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            linkLock_ = fd;
            lockPath_ = lockPath;
            return;
        }
        ::close(fd);
    }
    Fail(kBusy);
}

// Called with the lock held: a symbolic link into /dev/pts is what an
// earlier run left behind and is replaced without ever opening its target,
// which may by now be another program's terminal. Any other file of that
// name is not ours and stays.
void TSerialDevice::PublishLink(const QString& linkPath, const QString& target)
{
    const QByteArray link = nativePath(linkPath);
    struct stat st { };
    if (::lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            FailPublish(linkPath, QStringLiteral("another file has that name"));
        if (!linkTarget(linkPath).startsWith(QStringLiteral("/dev/pts/")))
            FailPublish(linkPath, QStringLiteral("another link has that name"));
        if (::unlink(link.constData()) != 0)
            FailPublish(linkPath, errnoText(errno));
    }
    if (::symlink(nativePath(target).constData(), link.constData()) != 0)
        FailPublish(linkPath, errnoText(errno));
    linkPath_ = linkPath;
    linkTarget_ = target;
}

void TSerialDevice::Close()
{
    if (leftBehind_) {
        LastWords::Withdraw(leftBehind_->word);
        leftBehind_.reset();
    }
    if (!linkPath_.isEmpty()) {
        // Only our own link goes; someone may have replaced it meanwhile.
        if (linkTarget(linkPath_) == linkTarget_)
            ::unlink(nativePath(linkPath_).constData());
        linkPath_.clear();
        linkTarget_.clear();
    }
    if (linkLock_ >= 0) {
        // Removed while still held, so that nobody takes a lock on a file
        // that is about to go (see TakeLinkLock).
        ::unlink(nativePath(lockPath_).constData());
        ::close(linkLock_);
        linkLock_ = -1;
        lockPath_.clear();
    }
    if (virtualSlave_ >= 0)
        ::close(virtualSlave_);
    if (fd_ >= 0)
        ::close(fd_); // releases the flock as well
    fd_ = configFd_ = virtualSlave_ = -1;
    hasCounters_ = marked_ = pty_ = false;
    countBase_ = {};
    markedInput_ = TSerialMarkedInput();
}

void TSerialDevice::Configure(const TPortConfig& config)
{
    termios t{};
    if (::tcgetattr(configFd_, &t) != 0)
        Fail(errnoText(errno));
    auto refuse = [this](const QString& why) { Fail(QStringLiteral("The device refused the settings: %1").arg(why)); };
    if (const QString why = ComposeTermios(t, config, marked_); !why.isEmpty())
        refuse(why);
    if (config.Baud <= 0)
        refuse(QStringLiteral("%1 bit/s").arg(config.Baud));
    // A pseudo-terminal has no line to format: it always reports 8 bits and
    // no parity, and libc calls any other request refused.
    if (pty_)
        t.c_cflag = (t.c_cflag & ~(CSIZE | PARENB)) | CS8;
    const std::optional<speed_t> speed = StandardSpeed(config.Baud);
    cfsetispeed(&t, speed.value_or(B38400));
    cfsetospeed(&t, speed.value_or(B38400));
    if (::tcsetattr(configFd_, TCSANOW, &t) != 0)
        refuse(errnoText(errno));
    if (!speed && !SetCustomBaudRate(configFd_, config.Baud))
        refuse(QStringLiteral("%1 bit/s (%2)").arg(config.Baud).arg(errnoText(errno)));
    // tcsetattr succeeds when any part applied; a driver that cannot do a
    // character format silently keeps another one.
    termios got{};
    if (::tcgetattr(configFd_, &got) == 0 && (got.c_cflag & kFormatBits) != (t.c_cflag & kFormatBits))
        refuse(QStringLiteral("the character format is not supported"));
}

TSerialDevice::ReadResult TSerialDevice::Read(QByteArray& out, int* error)
{
    // Unmarked bytes go straight into out, which keeps its capacity from
    // one read to the next.
    char* target = nullptr;
    if (marked_) {
        buffer_.resize(kReadBufferSize);
        target = buffer_.data();
    } else {
        out.resize(kReadBufferSize);
        target = out.data();
    }
    const ssize_t n = ::read(fd_, target, kReadBufferSize);
    const int readError = n < 0 ? errno : 0;
    if (n > 0) {
        if (marked_)
            out = markedInput_.Decode(buffer_.data(), n);
        else
            out.resize(n);
        return ReadResult::Data;
    }
    out.resize(0);
    if (readError == EAGAIN || readError == EINTR)
        return ReadResult::Empty;
    *error = readError;
    return ReadResult::Lost;
}

void TSerialDevice::FlushInput()
{
    if (fd_ < 0)
        return;
    ::tcflush(fd_, TCIFLUSH);
    markedInput_.Reset();
}

int TSerialDevice::InputWaiting() const
{
    int waiting = 0;
    return fd_ >= 0 && ::ioctl(fd_, FIONREAD, &waiting) == 0 ? waiting : 0;
}

std::optional<TModemLines> TSerialDevice::ModemLines() const
{
    int bits = 0;
    if (fd_ < 0 || IsVirtual() || ::ioctl(fd_, TIOCMGET, &bits) != 0)
        return std::nullopt;
    return (bits & TIOCM_CTS ? mlCTS : 0) | (bits & TIOCM_DSR ? mlDSR : 0) | (bits & TIOCM_CD ? mlDCD : 0) |
        (bits & TIOCM_RI ? mlRing : 0);
}

bool TSerialDevice::SetDTR(bool on)
{
    int bit = TIOCM_DTR;
    return fd_ >= 0 && !IsVirtual() && ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

std::optional<TSerialLineEvents> TSerialDevice::LineEvents() const
{
    if (marked_)
        return TSerialLineEvents{markedInput_.Breaks(), markedInput_.Errors()};
    serial_icounter_struct ic{};
    if (!hasCounters_ || ::ioctl(fd_, TIOCGICOUNT, &ic) != 0)
        return std::nullopt;
    return TSerialLineEvents{uint64_t(ic.brk) - countBase_.breaks,
                             uint64_t(ic.frame) + ic.parity + ic.overrun + ic.buf_overrun - countBase_.errors};
}
