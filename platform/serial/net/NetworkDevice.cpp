#include "platform/serial/net/NetworkDevice.h"

#include "platform/base/Errors.h"
#include "platform/base/StandardError.h"

#include <QFile>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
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
constexpr uint64_t kClockKey = UINT64_MAX;
// A listener that rested for want of a descriptor tries again this often.
constexpr auto kListenerRest = std::chrono::seconds(1);

std::atomic<int64_t> noticeIntervalMs{60000};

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
    if (a.any.sa_family == AF_INET6 && IN6_IS_ADDR_V4MAPPED(&a.v6.sin6_addr)) {
        // An IPv4 sender of a port that listens on [::]: shown as one.
        ::inet_ntop(AF_INET, &a.v6.sin6_addr.s6_addr[12], text, sizeof text);
        return QStringLiteral("%1:%2").arg(QLatin1StringView(text)).arg(ntohs(a.v6.sin6_port));
    }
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
    // [::] takes IPv4 senders too, whatever the system's default
    // (net.ipv6.bindv6only): one port is open at a time, so this is the one
    // way to hear both. Only [::] is affected; another IPv6 address has no
    // IPv4 side.
    if (e.ipv6) {
        const int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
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

// The lowest port an ordinary user may listen on: 1024 unless the system
// says otherwise (net.ipv4.ip_unprivileged_port_start).
int firstUnprivilegedPort()
{
    QFile setting(QStringLiteral("/proc/sys/net/ipv4/ip_unprivileged_port_start"));
    bool ok = false;
    const int first = setting.open(QIODevice::ReadOnly) ? setting.readLine().trimmed().toInt(&ok) : 0;
    return ok ? first : 1024;
}

// Descriptors the process may still open, newest being the number of one
// it has just been given (the kernel gives the lowest free one, so at least
// newest + 1 are open).
long freeDescriptors(int newest)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > LONG_MAX)
        return LONG_MAX;
    long open = newest + 1;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        long entries = 0;
        while (const dirent* entry = ::readdir(fds))
            entries += entry->d_name[0] != '.';
        ::closedir(fds);
        open = std::max(open, entries - 1); // the listing's own descriptor
    } else if (errno == EMFILE || errno == ENFILE) {
        return 0;
    }
    return long(limit.rlim_cur) - open;
}

// Finds a sender that vanished within two minutes, though nothing is ever
// sent to it.
void keepAlive(int fd)
{
    const int on = 1, idle = TNetworkDevice::kKeepIdleSeconds, interval = TNetworkDevice::kKeepIntervalSeconds,
              probes = TNetworkDevice::kKeepProbes;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

timespec monotonic(TSenderLines::Clock::time_point t)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    return {time_t(ns / 1000000000), long(ns % 1000000000)};
}
} // namespace

std::chrono::milliseconds TNetworkDevice::SetNoticeInterval(std::chrono::milliseconds interval)
{
    return std::chrono::milliseconds(noticeIntervalMs.exchange(interval.count()));
}

TNetworkDevice::TNetworkDevice(const TNetworkEndpoint& endpoint, const QString& shownAs, TLineEnds lineEnds)
    : endpoint_(endpoint),
      shownAs_(shownAs),
      lineEnds_(lineEnds),
      buffer_(kDatagramBytes),
      refused_(std::chrono::milliseconds(noticeIntervalMs)),
      pushedOut_(std::chrono::milliseconds(noticeIntervalMs)),
      unfinished_(std::chrono::milliseconds(noticeIntervalMs))
{
    try {
        Listen();
    } catch (...) {
        Close();
        throw;
    }
}

TNetworkDevice::~TNetworkDevice()
{
    TellCounts(true, Clock::now());
    Close();
}

// The senders see their connection end; nothing is sent to them.
void TNetworkDevice::Close()
{
    for (auto& [key, sender] : senders_)
        ::close(sender.fd);
    senders_.clear();
    for (int* fd : {&socket_, &epoll_, &clock_, &spare_}) {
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
    clock_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (clock_ < 0 || !Watch(clock_, kClockKey))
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
        why = QStringLiteral("Listening at %1 was refused (%2); ports below %3 need privileges, choose a higher one.")
                  .arg(endpoint_.Address(), errnoText(error))
                  .arg(firstUnprivilegedPort());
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
    const auto now = Clock::now();
    bool received = false, listenerReady = false, clockReady = false;
    const int first = ready > 0 ? int(turn_++ % unsigned(ready)) : 0;
    for (int i = 0; i < ready; ++i) {
        const uint64_t key = events[(first + i) % ready].data.u64;
        if (key == kSocketKey)
            listenerReady = true;
        else if (key == kClockKey)
            clockReady = true;
        else if (const auto sender = senders_.find(key); sender != senders_.end() && out.size() < kBytesPerRead)
            received |= ReceiveFrom(key, sender->second, now, out);
    }
    if (clockReady)
        OnClock(now);
    // New senders come last: those that have gone are counted out first,
    // so that a burst of senders that connect, send and close finds room.
    if (listenerReady && endpoint_.protocol == TNetworkProtocol::Tcp)
        AcceptSenders(now);
    else if (listenerReady)
        received |= ReceiveDatagrams(out);
    SetClock();
    if (!out.isEmpty())
        return ReadResult::Data;
    return received ? ReadResult::Held : ReadResult::Empty;
}

void TNetworkDevice::AcceptSenders(Clock::time_point now)
{
    long room = LONG_MAX; // descriptors free, counted at the first newcomer
    for (int i = 0; i < kAcceptsPerRead && listening_; ++i) {
        TSocketAddress peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(socket_, &peer.any, &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE)
                RefuseWithoutDescriptors(now);
            else if (errno != EINTR && errno != ECONNABORTED)
                return; // none left waiting
            continue;
        }
        const QString who = peerText(peer);
        room = room == LONG_MAX ? freeDescriptors(fd) : room - 1;
        if (room < kDescriptorReserve) {
            ::close(fd);
            ++room;
            Refuse(who,
                   QStringLiteral("too few file descriptors left (%1 are kept for the window)").arg(kDescriptorReserve),
                   now);
            continue;
        }
        const uint64_t key = nextKey_++;
        if (!Watch(fd, key)) {
            const int error = errno;
            ::close(fd);
            ++room;
            Refuse(who, errnoText(error), now);
            continue;
        }
        keepAlive(fd);
        if (Senders() >= kMaxSenders) {
            PushOutTheSilentest(who, now);
            ++room;
        }
        senders_.emplace(key, TSender{fd, who, TSenderLines(now), now, {}});
    }
}

// A sender that vanished without a word looks just like one that is quiet:
// the one quiet for longest is the likeliest to be gone, and a live one
// that is pushed out finds its connection closed when it speaks again.
void TNetworkDevice::PushOutTheSilentest(const QString& newcomer, Clock::time_point now)
{
    const auto silentest = std::min_element(
        senders_.begin(), senders_.end(), [](const auto& a, const auto& b) { return a.second.heard < b.second.heard; });
    const auto silent = std::chrono::duration_cast<std::chrono::seconds>(now - silentest->second.heard);
    if (pushedOut_.Admit(now))
        Tell(QStringLiteral("closed the connection from %1, silent for %2 s, to make room for %3 (%4 senders at most)")
                 .arg(silentest->second.peer)
                 .arg(silent.count())
                 .arg(newcomer)
                 .arg(kMaxSenders));
    CloseSender(silentest->first, QString());
}

void TNetworkDevice::Refuse(const QString& who, const QString& why, Clock::time_point now)
{
    if (refused_.Admit(now))
        Tell(QStringLiteral("refused a connection from %1: %2").arg(who, why));
}

// Out of descriptors, a waiting connection would keep the listener readable
// and wake the loop without end. The spare descriptor makes room to take it
// and close it; without one, the listener rests.
void TNetworkDevice::RefuseWithoutDescriptors(Clock::time_point now)
{
    if (spare_ >= 0) {
        ::close(spare_);
        TSocketAddress peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(socket_, &peer.any, &length, SOCK_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            Refuse(peerText(peer), QStringLiteral("no file descriptors left"), now);
        }
        spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (spare_ >= 0)
            return;
    }
    RestListener(now);
}

// The listener stays in the set but is not watched, and the lamps stop
// saying that the port listens, until the clock wakes it.
void TNetworkDevice::RestListener(Clock::time_point now)
{
    epoll_event event{};
    event.data.u64 = kSocketKey;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, socket_, &event);
    listening_ = false;
    wakeListener_ = now + kListenerRest;
    Tell(QStringLiteral("no file descriptors left: no new senders until one is free"));
}

void TNetworkDevice::WakeListener(Clock::time_point now)
{
    if (spare_ < 0)
        spare_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (spare_ < 0) {
        wakeListener_ = now + kListenerRest;
        return;
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kSocketKey;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, socket_, &event);
    listening_ = true;
    Tell(QStringLiteral("taking new senders again"));
}

void TNetworkDevice::OnClock(Clock::time_point now)
{
    uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t n = ::read(clock_, &expirations, sizeof expirations);
    clockAt_.reset();
    TellCounts(false, now);
    if (!listening_ && now >= wakeListener_)
        WakeListener(now);
}

// The clock is set for the earliest count due or the resting listener's
// wake-up, and changed only when that moves: not a system call per read.
void TNetworkDevice::SetClock()
{
    std::optional<Clock::time_point> at;
    for (const TNoticeRate* rate : {&refused_, &pushedOut_, &unfinished_})
        if (const auto due = rate->Due(); due && (!at || *due < *at))
            at = due;
    if (!listening_ && (!at || wakeListener_ < *at))
        at = wakeListener_;
    if (at == clockAt_)
        return;
    itimerspec when{};
    if (at)
        when.it_value = monotonic(*at);
    if (at && when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
        when.it_value.tv_nsec = 1; // zero would disarm it
    ::timerfd_settime(clock_, TFD_TIMER_ABSTIME, &when, nullptr);
    clockAt_ = at;
}

void TNetworkDevice::TellCounts(bool all, Clock::time_point now)
{
    const auto take = [&](TNoticeRate& rate) { return all ? rate.TakeAll() : rate.TakeDue(now); };
    const auto many = [](qint64 count, const char* one, const char* more) {
        return QStringLiteral("%1 %2").arg(count).arg(QLatin1StringView(count == 1 ? one : more));
    };
    if (const auto held = take(refused_))
        Tell(QStringLiteral("refused %1 in the last minute")
                 .arg(many(held.count, "more connection", "more connections")));
    if (const auto held = take(pushedOut_))
        Tell(QStringLiteral("closed %1 in the last minute to make room for new ones")
                 .arg(many(held.count, "more silent sender", "more silent senders")));
    if (const auto held = take(unfinished_))
        Tell(QStringLiteral("%1 left with an unfinished line in the last minute; %2 bytes without a CR were dropped")
                 .arg(many(held.count, "more sender", "more senders"))
                 .arg(held.amount));
}

bool TNetworkDevice::ReceiveFrom(uint64_t key, TSender& sender, Clock::time_point now, QByteArray& out)
{
    ssize_t n = ::recv(sender.fd, buffer_.data(), kSenderBytes, 0);
    if (n > 0) {
        sender.heard = now;
        if (lineEnds_ == TLineEnds::Any)
            n = sender.ends.Translate(buffer_.data(), n);
        if (!sender.lines.Feed(buffer_.data(), n, now, lineTimeout_, out))
            CloseSender(key, QStringLiteral("it sent more than 1 MiB without ending a line"));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return false;
    // It went (an end, a reset), and its unfinished line with it.
    const int error = n < 0 ? errno : 0;
    DroppedUnfinished(sender, now);
    CloseSender(key,
                error == ETIMEDOUT ? QStringLiteral("it stopped answering (no reply to keepalive probes)") : QString());
    return false;
}

void TNetworkDevice::DroppedUnfinished(const TSender& sender, Clock::time_point now)
{
    const qsizetype bytes = sender.lines.Pending();
    if (bytes > 0 && unfinished_.Admit(now, bytes))
        Tell(QStringLiteral("%1 left with %2 bytes after its last CR; they were dropped, as only a CR ends a line")
                 .arg(sender.peer)
                 .arg(bytes));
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

void TNetworkDevice::CloseSender(uint64_t key, const QString& why)
{
    const auto sender = senders_.find(key);
    if (!why.isEmpty())
        Tell(QStringLiteral("closed the connection from %1: %2").arg(sender->second.peer, why));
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

std::optional<TModemLines> TNetworkDevice::ModemLines() const
{
    return (listening_ ? mlCTS | mlDSR : 0) | (senders_.empty() ? 0 : mlDCD);
}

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
