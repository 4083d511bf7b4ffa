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
// standard error saying who and why; the other senders go on. Notices that
// a flood could repeat (refusals, senders pushed out, unfinished lines) are
// told once and then counted (NoticeRate.h); a clock in the epoll set tells
// the counts when they are due.
//
// TCP senders that vanish without a word (a power cut, a pulled cable)
// would keep their slot for ever, as nothing is ever sent to them: keepalive
// finds them within two minutes, and until then a newcomer who finds every
// slot taken pushes out the sender that has been silent longest.
//
// Descriptors: a sender is taken only while the process keeps a reserve
// free after it, for the window's X connection and the files it opens (the
// toolkit blocks for good when the X server hands it a descriptor that does
// not fit). One descriptor is kept spare to take and close a connection the
// process has no room for; without even that the listener rests, and the
// lamps say it does not listen, until a descriptor is free again.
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
#include "platform/serial/net/NoticeRate.h"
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
    // TCP senders connected at once; one more pushes out the one that has
    // been silent longest.
    static constexpr int kMaxSenders = 32;
    // Descriptors left free for the rest of the program whatever the
    // senders: the window's X connection needs one for each new shared
    // image, dialogs and the files they open need more.
    static constexpr int kDescriptorReserve = 32;
    // Keepalive on every sender: probes after a minute of silence, ten
    // seconds apart, five unanswered ones end the connection (110 s).
    static constexpr int kKeepIdleSeconds = 60;
    static constexpr int kKeepIntervalSeconds = 10;
    static constexpr int kKeepProbes = 5;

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

    // How long a notice that repeats is counted before the count is told: a
    // minute. Tests shorten it; returns the one it replaces. Devices opened
    // afterwards use it.
    static std::chrono::milliseconds SetNoticeInterval(std::chrono::milliseconds interval);

private:
    using Clock = TSenderLines::Clock;
    struct TSender {
        int fd = -1;
        QString peer; // "127.0.0.1:40512", for the messages
        TSenderLines lines;
        Clock::time_point heard; // its last bytes, or its connecting
        TLineEndsToCr ends;      // with TLineEnds::Any
    };

    void Listen();
    void Close();
    bool Watch(int fd, uint64_t key);
    void AcceptSenders(Clock::time_point now);
    // Makes room for one more sender when every slot is taken.
    void PushOutTheSilentest(const QString& newcomer, Clock::time_point now);
    void RefuseWithoutDescriptors(Clock::time_point now);
    void Refuse(const QString& who, const QString& why, Clock::time_point now);
    // The listener rests while the process has no descriptor at all.
    void RestListener(Clock::time_point now);
    void WakeListener(Clock::time_point now);
    // Reads once from a sender; true when bytes came.
    bool ReceiveFrom(uint64_t key, TSender& sender, Clock::time_point now, QByteArray& out);
    bool ReceiveDatagrams(QByteArray& out);
    // Closes a sender; why, when given, goes to standard error.
    void CloseSender(uint64_t key, const QString& why);
    // A sender left (or was reset) with bytes after its last CR.
    void DroppedUnfinished(const TSender& sender, Clock::time_point now);
    // Tells the counts that are due and sets the clock for the next.
    void OnClock(Clock::time_point now);
    void SetClock();
    void TellCounts(bool all, Clock::time_point now);
    void Tell(const QString& what) const;
    [[noreturn]] void FailErrno(int error) const;

    TNetworkEndpoint endpoint_;
    QString shownAs_;
    TLineEnds lineEnds_;
    int socket_ = -1; // the listening TCP socket, or the UDP socket
    int epoll_ = -1;
    int clock_ = -1;                      // a timerfd in the epoll set
    int spare_ = -1;                      // kept free for the moment the process runs out of descriptors
    std::map<uint64_t, TSender> senders_; // by their key in the epoll set
    uint64_t nextKey_ = 1;                // 0 is the socket's key
    std::chrono::milliseconds lineTimeout_{0};
    unsigned turn_ = 0; // which ready sender is read first
    std::vector<char> buffer_;
    bool listening_ = true;                    // false while the listener rests
    Clock::time_point wakeListener_;           // when a resting listener tries again
    std::optional<Clock::time_point> clockAt_; // what the clock is set for
    TNoticeRate refused_, pushedOut_, unfinished_;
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
