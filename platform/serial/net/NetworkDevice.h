#pragma once
// A network port: the device behind a port whose Devices value is
// "tcp:ADDRESS:PORT" or "udp:ADDRESS:PORT". It listens for TCP senders, any
// number of them at once up to a limit, or receives UDP datagrams, and hands
// the port whole lines only (see SenderLines.h): each TCP sender's bytes are
// cut into lines on their own, and each datagram ends a line. One epoll set
// watches the listening socket and every connection; its descriptor is the
// Handle the port watches, so nothing polls.
//
// Receive-only, like the radio it stands in for: nothing is ever written to
// a socket. A refused or dropped sender is simply closed, with one line on
// standard error saying who and why; the other senders go on.
//
// A port that carries RDS groups (TLineEnds::Any) takes lines ending with
// LF, CR LF or CR: each sender's line ends, and each datagram's, are turned
// into CR before its lines are cut, so that a sender's CR LF split across
// two reads is still one end and no line of one sender meets another's.
//
// The lines a network port shows the lamps: CTS and DSR while it listens,
// DCD while at least one TCP sender is connected; no ring, no breaks, no
// line errors.

#include "platform/serial/device/LineEnds.h"
#include "platform/serial/device/PortDevice.h"
#include "platform/serial/net/NetworkEntry.h"
#include "platform/serial/net/SenderLines.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TNetworkDevice : public TPortDevice {
public:
    // TCP senders connected at once; one more is closed at once.
    static constexpr int kMaxSenders = 32;

    // Listens (TCP) or binds (UDP) at the endpoint; shownAs names the port
    // in messages. Raises EComPort: ie_Open when the address is in use.
    TNetworkDevice(const TNetworkEndpoint& endpoint, const QString& shownAs, TLineEnds lineEnds = TLineEnds::Cr);
    ~TNetworkDevice() override;
    TNetworkDevice(const TNetworkDevice&) = delete;
    TNetworkDevice& operator=(const TNetworkDevice&) = delete;

    // TPortDevice. Read takes in what the senders sent; what completes no
    // line yet gives Held.
    void Configure(const TPortConfig&) override { }
    int Handle() const override { return epoll_; }
    ReadResult Read(QByteArray& out, int* error) override;
    void FlushInput() override;
    int InputWaiting() const override { return 0; }
    std::optional<TModemLines> ModemLines() const override;
    std::optional<TSerialLineEvents> LineEvents() const override { return std::nullopt; }
    bool SetDTR(bool) override { return false; }
    void SetLineTimeout(std::chrono::milliseconds timeout) override { lineTimeout_ = timeout; }

    // TCP senders connected now.
    int Senders() const { return int(senders_.size()); }

private:
    struct TSender {
        int fd = -1;
        QString peer; // "127.0.0.1:40512", for the messages
        TSenderLines lines;
        TLineEndsToCr ends; // with TLineEnds::Any
    };

    void Listen();
    void Close();
    bool Watch(int fd, uint64_t key);
    void AcceptSenders(TSenderLines::Clock::time_point now);
    void RefuseWithoutDescriptors();
    // Reads once from a sender; true when bytes came.
    bool ReceiveFrom(uint64_t key, TSender& sender, TSenderLines::Clock::time_point now, QByteArray& out);
    bool ReceiveDatagrams(QByteArray& out);
    // Closes a sender; why, when given, goes to standard error.
    void CloseSender(uint64_t key, const char* why);
    void Tell(const QString& what) const;
    [[noreturn]] void FailErrno(int error) const;

    TNetworkEndpoint endpoint_;
    QString shownAs_;
    TLineEnds lineEnds_;
    int socket_ = -1; // the listening TCP socket, or the UDP socket
    int epoll_ = -1;
    int spare_ = -1;                      // kept free for the moment the process runs out of descriptors
    std::map<uint64_t, TSender> senders_; // by their key in the epoll set
    uint64_t nextKey_ = 1;                // 0 is the socket's key
    std::chrono::milliseconds lineTimeout_{0};
    unsigned turn_ = 0; // which ready sender is read first
    std::vector<char> buffer_;
};

// Opens a network port for a Devices value (IsNetworkEntry holds for it);
// a malformed value raises ie_BadId with the reason.
std::unique_ptr<TPortDevice> OpenNetworkDevice(const QString& devicePath, const QString& shownAs,
                                               TLineEnds lineEnds = TLineEnds::Cr);

// A network port is present when it could listen where its value says, or
// when something, this program included, listens there already, or when
// listening there is refused for lack of rights (so that the user gets to
// see why on opening).
bool NetworkPortPresent(const QString& devicePath);
// How a port list shows the value: "tcp 127.0.0.1:4001"; a malformed value
// as it stands.
QString DescribeNetworkEntry(const QString& devicePath);
