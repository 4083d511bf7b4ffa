#include "platform/serial/net/NetworkDevice.h"

#include "platform/base/Errors.h"
#include "platform/base/StandardError.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Room for any datagram, so that none is cut.
constexpr size_t kDatagramBytes = 65536;
// One read from one sender, as much as a serial port's.
constexpr size_t kSenderBytes = 16384;
// Work per Read, so that one busy port cannot keep the event loop from its
// other work, nor pile up lines for it; what is left keeps the epoll set
// readable. Every sender and the socket fit in one look at the set, and
// the senders take turns at being read first.
constexpr int kEventsPerRead = 2 * TNetworkDevice::kMaxSenders;
constexpr qsizetype kBytesPerRead = 65536;
constexpr int kAcceptsPerRead = 8;
constexpr int kDatagramsPerRead = 64;
constexpr int kDatagramsPerFlush = 4096;
constexpr uint64_t kSocketKey = 0;

const QString kNoDevice = QStringLiteral("ie_BadId - Specified comport doesn't exist");
const QString kBusy = QStringLiteral("ie_Open - device already open");

union TSocketAddress {
    sockaddr any;
    sockaddr_in v4;
    sockaddr_in6 v6;
    sockaddr_storage storage;
};

socklen_t socketAddress(const TNetworkEndpoint& e, TSocketAddress& a)
{
    a = {};
    const QByteArray address = e.address.toLatin1();
    if (e.ipv6) {
        a.v6.sin6_family = AF_INET6;
        a.v6.sin6_port = htons(e.port);
        ::inet_pton(AF_INET6, address.constData(), &a.v6.sin6_addr);
        return sizeof a.v6;
    }
    a.v4.sin_family = AF_INET;
    a.v4.sin_port = htons(e.port);
    ::inet_pton(AF_INET, address.constData(), &a.v4.sin_addr);
    return sizeof a.v4;
}

// "127.0.0.1:40512", "[::1]:40512"
QString peerText(const TSocketAddress& a)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (a.any.sa_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &a.v6.sin6_addr, text, sizeof text);
        return QStringLiteral("[%1]:%2").arg(QLatin1StringView(text)).arg(ntohs(a.v6.sin6_port));
    }
    ::inet_ntop(AF_INET, &a.v4.sin_addr, text, sizeof text);
    return QStringLiteral("%1:%2").arg(QLatin1StringView(text)).arg(ntohs(a.v4.sin_port));
}

// A socket of the endpoint's kind bound to its address; -1 with errno set
// when that fails.
int boundSocket(const TNetworkEndpoint& e)
{
    const bool tcp = e.protocol == TNetworkProtocol::Tcp;
    const int fd =
        ::socket(e.ipv6 ? AF_INET6 : AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Connections of a listener just closed linger in TIME_WAIT and would
    // keep the port from opening again for a minute; a live listener still
    // refuses a second one. Not for UDP, where it would let two sockets
    // share the address.
    if (tcp) {
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    TSocketAddress a;
    const socklen_t length = socketAddress(e, a);
    if (::bind(fd, &a.any, length) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
} // namespace

TNetworkDevice::TNetworkDevice(const TNetworkEndpoint& endpoint, const QString& shownAs, TLineEnds lineEnds)
    : endpoint_(endpoint), shownAs_(shownAs), lineEnds_(lineEnds), buffer_(kDatagramBytes)
{
    try {
        Listen();
    } catch (...) {
        Close();
        throw;
    }
}

TNetworkDevice::~TNetworkDevice() { Close(); }

// The senders see their connection end; nothing is sent to them.
void TNetworkDevice::Close()
{
    for (auto& [key, sender] : senders_)
        ::close(sender.fd);
    senders_.clear();
    for (int* fd : {&socket_, &epoll_, &spare_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void TNetworkDevice::Listen()
{
    socket_ = boundSocket(endpoint_);
    if (socket_ < 0)
        FailErrno(errno);
    if (endpoint_.protocol == TNetworkProtocol::Tcp && ::listen(socket_, SOMAXCONN) != 0)
        FailErrno(errno);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0)
        FailErrno(errno);
    if (!Watch(socket_, kSocketKey))
        FailErrno(errno);
    spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

bool TNetworkDevice::Watch(int fd, uint64_t key)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = key;
    return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) == 0;
}

void TNetworkDevice::FailErrno(int error) const
{
    QString why;
    switch (error) {
    case EADDRINUSE: why = kBusy + QStringLiteral("\nThe address %1 is in use.").arg(endpoint_.Address()); break;
    case EADDRNOTAVAIL:
        why = kNoDevice + QStringLiteral("\n%1 is not an address of this computer.").arg(endpoint_.address);
        break;
    case EACCES:
    case EPERM:
        why = QStringLiteral("Listening at %1 was refused (%2); ports below 1024 need privileges.")
                  .arg(endpoint_.Address(), errnoText(error));
        break;
    default: why = QStringLiteral("%1: %2").arg(endpoint_.Describe(), errnoText(error));
    }
    throw EComPort(QStringLiteral("%1\nPort: %2").arg(why, shownAs_));
}

void TNetworkDevice::Tell(const QString& what) const
{
    SayOnStandardError(QStringLiteral("%1: %2").arg(shownAs_, what));
}

TNetworkDevice::ReadResult TNetworkDevice::Read(QByteArray& out, int*)
{
    out.resize(0);
    epoll_event events[kEventsPerRead];
    const int ready = ::epoll_wait(epoll_, events, kEventsPerRead, 0);
    const auto now = TSenderLines::Clock::now();
    bool received = false, listenerReady = false;
    const int first = ready > 0 ? int(turn_++ % unsigned(ready)) : 0;
    for (int i = 0; i < ready; ++i) {
        const uint64_t key = events[(first + i) % ready].data.u64;
        if (key == kSocketKey)
            listenerReady = true;
        else if (const auto sender = senders_.find(key); sender != senders_.end() && out.size() < kBytesPerRead)
            received |= ReceiveFrom(key, sender->second, now, out);
    }
    // New senders come last: those that have gone are counted out first,
    // so that a burst of senders that connect, send and close finds room.
    if (listenerReady && endpoint_.protocol == TNetworkProtocol::Tcp)
        AcceptSenders(now);
    else if (listenerReady)
        received |= ReceiveDatagrams(out);
    if (!out.isEmpty())
        return ReadResult::Data;
    return received ? ReadResult::Held : ReadResult::Empty;
}

void TNetworkDevice::AcceptSenders(TSenderLines::Clock::time_point now)
{
    for (int i = 0; i < kAcceptsPerRead; ++i) {
        TSocketAddress peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(socket_, &peer.any, &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE)
                RefuseWithoutDescriptors();
            else if (errno != EINTR && errno != ECONNABORTED)
                return; // none left waiting
            continue;
        }
        const QString who = peerText(peer);
        if (Senders() >= kMaxSenders) {
            ::close(fd);
            Tell(QStringLiteral("refused a connection from %1: %2 senders are connected already")
                     .arg(who)
                     .arg(Senders()));
            continue;
        }
        const uint64_t key = nextKey_++;
        if (!Watch(fd, key)) {
            Tell(QStringLiteral("refused a connection from %1: %2").arg(who, errnoText(errno)));
            ::close(fd);
            continue;
        }
        senders_.emplace(key, TSender{fd, who, TSenderLines(now), {}});
    }
}

// Out of descriptors, a waiting connection would keep the listener readable
// and wake the loop without end. The spare descriptor makes room to take it
// and close it; without one, the port stops taking senders.
void TNetworkDevice::RefuseWithoutDescriptors()
{
    if (spare_ >= 0) {
        ::close(spare_);
        TSocketAddress peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(socket_, &peer.any, &length, SOCK_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            Tell(QStringLiteral("refused a connection from %1: no file descriptors left").arg(peerText(peer)));
        }
        spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (spare_ >= 0)
            return;
    }
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, socket_, nullptr);
    Tell(QStringLiteral("no file descriptors left: no further senders are taken until the port is reopened"));
}

bool TNetworkDevice::ReceiveFrom(uint64_t key, TSender& sender, TSenderLines::Clock::time_point now, QByteArray& out)
{
    ssize_t n = ::recv(sender.fd, buffer_.data(), kSenderBytes, 0);
    if (n > 0) {
        if (lineEnds_ == TLineEnds::Any)
            n = sender.ends.Translate(buffer_.data(), n);
        if (!sender.lines.Feed(buffer_.data(), n, now, lineTimeout_, out))
            CloseSender(key, "it sent more than 1 MiB without ending a line");
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return false;
    CloseSender(key, nullptr); // it went, and its unfinished line with it
    return false;
}

bool TNetworkDevice::ReceiveDatagrams(QByteArray& out)
{
    bool received = false;
    for (int i = 0; i < kDatagramsPerRead && out.size() < kBytesPerRead; ++i) {
        const ssize_t n = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break; // none left
        }
        received |= n > 0;
        // A datagram is a line of its own (or several): its ends are its own.
        const qsizetype size = lineEnds_ == TLineEnds::Any ? TLineEndsToCr().Translate(buffer_.data(), n) : n;
        AppendDatagram(buffer_.data(), size, out);
    }
    return received;
}

void TNetworkDevice::CloseSender(uint64_t key, const char* why)
{
    const auto sender = senders_.find(key);
    if (why)
        Tell(QStringLiteral("closed the connection from %1: %2").arg(sender->second.peer, QLatin1StringView(why)));
    ::close(sender->second.fd);
    senders_.erase(sender);
}

void TNetworkDevice::FlushInput()
{
    for (auto& [key, sender] : senders_) {
        sender.lines.Drop();
        int waiting = 0;
        if (::ioctl(sender.fd, FIONREAD, &waiting) == 0 && waiting > 0)
            ::recv(sender.fd, nullptr, size_t(waiting), MSG_TRUNC | MSG_DONTWAIT); // TCP discards them
    }
    if (endpoint_.protocol == TNetworkProtocol::Udp)
        for (int i = 0; i < kDatagramsPerFlush && ::recv(socket_, nullptr, 0, MSG_TRUNC | MSG_DONTWAIT) >= 0; ++i) { }
}

std::optional<TModemLines> TNetworkDevice::ModemLines() const { return mlCTS | mlDSR | (senders_.empty() ? 0 : mlDCD); }

std::unique_ptr<TPortDevice> OpenNetworkDevice(const QString& devicePath, const QString& shownAs, TLineEnds lineEnds)
{
    const TNetworkEntry entry = ParseNetworkEntry(devicePath);
    if (!entry.Valid())
        throw EComPort(QStringLiteral("%1\nNot a network port: %2.\nPort: %3").arg(kNoDevice, entry.error, shownAs));
    return std::make_unique<TNetworkDevice>(entry.endpoint, shownAs, lineEnds);
}

bool NetworkPortPresent(const QString& devicePath)
{
    const TNetworkEntry entry = ParseNetworkEntry(devicePath);
    if (!entry.Valid())
        return false;
    const int fd = boundSocket(entry.endpoint);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EADDRINUSE || errno == EACCES || errno == EPERM;
}

QString DescribeNetworkEntry(const QString& devicePath)
{
    const TNetworkEntry entry = ParseNetworkEntry(devicePath);
    return entry.Valid() ? entry.endpoint.Describe() : devicePath;
}
