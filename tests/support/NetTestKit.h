#pragma once
// Test kit for network ports: real sockets on the loopback interface, as a
// playout system would connect them, free port numbers to map, and a
// capture of what the program says on standard error.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryFile>
#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Net {

// A socket address on loopback (or any literal address) and a port.
struct TAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    TAddress(const char* address, uint16_t port)
    {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
        auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
        if (::inet_pton(AF_INET6, address, &v6->sin6_addr) == 1) {
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(port);
            length = sizeof *v6;
        } else {
            ::inet_pton(AF_INET, address, &v4->sin_addr);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(port);
            length = sizeof *v4;
        }
    }
    int Family() const { return storage.ss_family; }
    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// A port number that nothing on address uses right now: the system picks
// it for a socket bound to port 0, which is then let go. Tests that run at
// the same time get different numbers.
inline uint16_t FreePort(int type = SOCK_STREAM, const char* address = "127.0.0.1")
{
    const TAddress any(address, 0);
    const int fd = ::socket(any.Family(), type | SOCK_CLOEXEC, 0);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (fd < 0 || ::bind(fd, any.Get(), any.length) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        qFatal("no free port on %s: %s", address, std::strerror(errno));
    ::close(fd);
    return ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port); // same place in sockaddr_in6
}

// Whether address can be used on this machine (IPv6 may be switched off).
inline bool AddressUsable(const char* address)
{
    const TAddress a(address, 0);
    const int fd = ::socket(a.Family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok = fd >= 0 && ::bind(fd, a.Get(), a.length) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Whether a TCP connection to the port would be taken.
inline bool SomethingListens(uint16_t port, const char* address = "127.0.0.1")
{
    const TAddress a(address, port);
    const int fd = ::socket(a.Family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool taken = fd >= 0 && ::connect(fd, a.Get(), a.length) == 0;
    if (fd >= 0)
        ::close(fd);
    return taken;
}

// One TCP sender. Connecting needs no accept on the other side: the kernel
// completes it, so a sender can connect and send while the port's event
// loop is not running yet.
class TTcpSender {
public:
    explicit TTcpSender(uint16_t port, const char* address = "127.0.0.1")
    {
        const TAddress a(address, port);
        fd_ = ::socket(a.Family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0 || ::connect(fd_, a.Get(), a.length) != 0)
            qFatal("cannot connect to %s port %u: %s", address, port, std::strerror(errno));
    }
    ~TTcpSender() { Close(); }
    TTcpSender(const TTcpSender&) = delete;
    TTcpSender& operator=(const TTcpSender&) = delete;

    // Writes all bytes (blocking; keep it to what the socket buffers hold
    // while the port's loop is not running). False once the port has shut
    // the connection.
    bool Send(const QByteArray& bytes) const
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // The port has closed the connection (end of stream or reset), and sent
    // nothing before that; with a byte received this stays false.
    bool ClosedByPort() const
    {
        char byte = 0;
        const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Ends the connection with a reset, as a sender whose program crashed
    // or whose link broke mid-stream: no orderly end.
    void Reset()
    {
        const linger now{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        Close();
    }
    // The port number this end of the connection has ("127.0.0.1:P" in
    // the port's messages).
    uint16_t LocalPort() const
    {
        sockaddr_storage own{};
        socklen_t length = sizeof own;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&own), &length);
        return ntohs(reinterpret_cast<const sockaddr_in*>(&own)->sin_port); // same place in sockaddr_in6
    }

private:
    int fd_ = -1;
};

// The descriptors this process has open, by number.
inline QList<int> OpenDescriptorList()
{
    QList<int> open;
    DIR* fds = ::opendir("/proc/self/fd");
    while (const dirent* entry = fds ? ::readdir(fds) : nullptr)
        if (entry->d_name[0] != '.')
            open << std::atoi(entry->d_name);
    if (fds) {
        open.removeOne(::dirfd(fds));
        ::closedir(fds);
    }
    return open;
}
inline int OpenDescriptors() { return int(OpenDescriptorList().size()); }
// The number the next descriptor would get: a limit of this many leaves
// the process none.
inline int LowestFreeDescriptor()
{
    const QList<int> open = OpenDescriptorList();
    int free = 0;
    while (open.contains(free))
        ++free;
    return free;
}

// The descriptor of this process whose TCP peer is the local port given:
// the port's end of a sender's connection; -1 when there is none.
inline int AcceptedSocketOf(uint16_t peerPort)
{
    for (const int fd : OpenDescriptorList()) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        int type = 0;
        socklen_t typeLength = sizeof type;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        if (ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port) == peerPort)
            return fd;
    }
    return -1;
}

// One datagram, as a UDP sender sends a command.
inline void SendDatagram(uint16_t port, const QByteArray& bytes, const char* address = "127.0.0.1")
{
    const TAddress a(address, port);
    const int fd = ::socket(a.Family(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    QCOMPARE(::sendto(fd, bytes.constData(), size_t(bytes.size()), 0, a.Get(), a.length), ssize_t(bytes.size()));
    ::close(fd);
}

// A socket that holds an address, as another program would.
class THolder {
public:
    THolder(int type, uint16_t port, const char* address = "127.0.0.1")
    {
        const TAddress a(address, port);
        fd_ = ::socket(a.Family(), type | SOCK_CLOEXEC, 0);
        if (fd_ < 0 || ::bind(fd_, a.Get(), a.length) != 0 || (type == SOCK_STREAM && ::listen(fd_, 4) != 0))
            qFatal("cannot hold %s port %u: %s", address, port, std::strerror(errno));
    }
    ~THolder() { ::close(fd_); }
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;

private:
    int fd_ = -1;
};

// What is written to standard error while the object lives goes to a file.
class TStderrCapture {
public:
    TStderrCapture()
    {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~TStderrCapture() { Restore(); }
    TStderrCapture(const TStderrCapture&) = delete;
    TStderrCapture& operator=(const TStderrCapture&) = delete;

    // Everything written so far, line by line; the capture goes on.
    QList<QByteArray> Lines()
    {
        std::fflush(stderr);
        QFile f(file_.fileName());
        f.open(QIODevice::ReadOnly);
        QList<QByteArray> lines = f.readAll().split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

} // namespace Net
