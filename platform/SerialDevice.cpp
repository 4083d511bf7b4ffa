#include "platform/SerialDevice.h"

#include "platform/ApdComPort.h"
#include "platform/Errors.h"
#include "platform/SerialDevices.h"

#include <QFile>

#include <cerrno>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr size_t kReadBufferSize = 16384;
const QString kNoDevice = QStringLiteral("ie_BadId - Specified comport doesn't exist");
const QString kBusy = QStringLiteral("ie_Open - device already open");

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

struct Speed {
    int rate;
    speed_t code;
};
constexpr Speed kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},         {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> standardSpeed(int rate)
{
    for (const Speed& s : kSpeeds)
        if (s.rate == rate)
            return s.code;
    return std::nullopt;
}

// The group that owns a device node, for the permission hint.
QString deviceGroup(const QString& path)
{
    struct stat st {};
    if (::stat(nativePath(path).constData(), &st) != 0)
        return QStringLiteral("dialout");
    if (const group* g = ::getgrgid(st.st_gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QStringLiteral("dialout");
}

// The termios fields the port's configuration decides, from scratch.
void applyFormat(termios& t, const TSerialConfig& c, bool marked, const std::function<void(const QString&)>& fail)
{
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    switch (c.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: fail(QStringLiteral("%1 data bits are not supported (5 to 8)").arg(c.dataBits));
    }
    switch (c.parity) {
    case pNone: break;
    case pOdd: t.c_cflag |= PARENB | PARODD; break;
    case pEven: t.c_cflag |= PARENB; break;
    case pMark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case pSpace: t.c_cflag |= PARENB | CMSPAR; break;
    default: fail(QStringLiteral("parity %1 is not supported").arg(c.parity));
    }
    if (c.stopBits == 2)
        t.c_cflag |= CSTOPB;
    else if (c.stopBits != 1)
        fail(QStringLiteral("%1 stop bits are not supported (1 or 2)").arg(c.stopBits));
    if (c.rtsCts)
        t.c_cflag |= CRTSCTS;

    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK | IGNBRK | BRKINT);
    if (c.xonXoffTransmit)
        t.c_iflag |= IXON;
    if (c.xonXoffReceive)
        t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = c.xon;
    t.c_cc[VSTOP] = c.xoff;
    // Without driver counters, errors and breaks are marked in the data and
    // counted by the reader; with them, a break must not add a NUL byte.
    t.c_iflag |= marked ? (PARMRK | INPCK) : IGNBRK;
    // Non-blocking reads then say EAGAIN when nothing waits, so that a read
    // of 0 bytes always means a hang-up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

constexpr tcflag_t kFormatBits = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
}

TSerialDevice::TSerialDevice() = default;

TSerialDevice::~TSerialDevice() { Close(); }

void TSerialDevice::Fail(const QString& message) const
{
    throw EComPort(QStringLiteral("%1\nPort: %2").arg(message, shownAs_));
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
    case EWOULDBLOCK:
        Fail(kBusy);
    case EACCES:
    case EPERM: {
        const QString group = deviceGroup(path);
        Fail(QStringLiteral("Access to %1 was refused (%2).\nThe user needs access to this device: on Debian, "
                            "become a member of the group \"%3\" (sudo adduser $USER %3), then log out and "
                            "log in again.")
                 .arg(path, errnoText(error), group));
    }
    default:
        Fail(QStringLiteral("%1: %2").arg(path, errnoText(error)));
    }
}

void TSerialDevice::Open(const QString& devicePath, const QString& shownAs, const TSerialConfig& config)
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
    serial_icounter_struct ic {};
    hasCounters_ = ::ioctl(fd, TIOCGICOUNT, &ic) == 0;
    marked_ = !hasCounters_;
    countBase_ = {uint64_t(ic.brk), uint64_t(ic.frame) + ic.parity + ic.overrun + ic.buf_overrun};
}

void TSerialDevice::OpenVirtual(const QString& linkPath)
{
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
    PublishLink(linkPath, QString::fromLocal8Bit(name));
}

// A link is ours to replace only when it points into /dev/pts at a
// pseudo-terminal that no longer exists: what an earlier run left behind.
// A live target means another program serves that port right now.
void TSerialDevice::PublishLink(const QString& linkPath, const QString& target)
{
    const QByteArray link = nativePath(linkPath);
    struct stat st {};
    if (::lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            Fail(QStringLiteral("The virtual port cannot be published at %1: another file has that name").arg(linkPath));
        const QString old = QFile::symLinkTarget(linkPath);
        if (!old.startsWith(QStringLiteral("/dev/pts/")))
            Fail(QStringLiteral("The virtual port cannot be published at %1: another link has that name").arg(linkPath));
        if (::stat(link.constData(), &st) == 0)
            Fail(kBusy);
        ::unlink(link.constData());
    }
    if (::symlink(nativePath(target).constData(), link.constData()) != 0) {
        const int error = errno;
        if (error == EEXIST)
            Fail(kBusy);
        Fail(QStringLiteral("The virtual port cannot be published at %1: %2").arg(linkPath, errnoText(error)));
    }
    linkPath_ = linkPath;
    linkTarget_ = target;
}

void TSerialDevice::Close()
{
    if (!linkPath_.isEmpty()) {
        // Only our own link goes; someone may have replaced it meanwhile.
        if (QFile::symLinkTarget(linkPath_) == linkTarget_)
            ::unlink(nativePath(linkPath_).constData());
        linkPath_.clear();
        linkTarget_.clear();
    }
    if (virtualSlave_ >= 0)
        ::close(virtualSlave_);
    if (fd_ >= 0)
        ::close(fd_); // releases the flock as well
    fd_ = configFd_ = virtualSlave_ = -1;
    hasCounters_ = marked_ = false;
    countBase_ = {};
    markedInput_ = TSerialMarkedInput();
}

void TSerialDevice::Configure(const TSerialConfig& config)
{
    termios t {};
    if (::tcgetattr(configFd_, &t) != 0)
        Fail(errnoText(errno));
    auto refuse = [this](const QString& why) { Fail(QStringLiteral("The device refused the settings: %1").arg(why)); };
    applyFormat(t, config, marked_, refuse);
    if (config.baud <= 0)
        refuse(QStringLiteral("%1 bit/s").arg(config.baud));
    const std::optional<speed_t> speed = standardSpeed(config.baud);
    cfsetispeed(&t, speed.value_or(B38400));
    cfsetospeed(&t, speed.value_or(B38400));
    if (::tcsetattr(configFd_, TCSANOW, &t) != 0)
        refuse(errnoText(errno));
    if (!speed && !SetCustomBaudRate(configFd_, config.baud))
        refuse(QStringLiteral("%1 bit/s (%2)").arg(config.baud).arg(errnoText(errno)));
    // tcsetattr succeeds when any part applied; a driver that cannot do a
    // character format silently keeps another one.
    termios got {};
    if (::tcgetattr(configFd_, &got) == 0 && (got.c_cflag & kFormatBits) != (t.c_cflag & kFormatBits))
        refuse(QStringLiteral("the character format is not supported"));
}

TSerialDevice::ReadResult TSerialDevice::Read(QByteArray& out, int* error)
{
    if (buffer_.empty())
        buffer_.resize(kReadBufferSize);
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n > 0) {
        out = marked_ ? markedInput_.Decode(buffer_.data(), n) : QByteArray(buffer_.data(), n);
        return ReadResult::Data;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return ReadResult::Empty;
    *error = n < 0 ? errno : 0;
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

std::optional<int> TSerialDevice::ModemLines() const
{
    int bits = 0;
    if (fd_ < 0 || IsVirtual() || ::ioctl(fd_, TIOCMGET, &bits) != 0)
        return std::nullopt;
    return bits;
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
    serial_icounter_struct ic {};
    if (!hasCounters_ || ::ioctl(fd_, TIOCGICOUNT, &ic) != 0)
        return std::nullopt;
    return TSerialLineEvents{uint64_t(ic.brk) - countBase_.breaks,
            uint64_t(ic.frame) + ic.parity + ic.overrun + ic.buf_overrun - countBase_.errors};
}
