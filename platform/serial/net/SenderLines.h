#pragma once
// One network sender's share of a port's input, cut into whole lines before
// it joins the others. Pure logic: no socket, no clock of its own.
//
// A network port hands the port component only whole lines, each with its
// CR, in the order they were completed; the one framer downstream therefore
// never sees bytes of two senders in one line. What a sender has sent after
// its last CR waits here:
//  - it is dropped when the sender goes (Drop), as a serial port drops a
//    partial line when it closes;
//  - it is dropped when the line timeout passes without its CR, timed as the
//    framer times a serial line: from the end of the sender's previous line
//    (or its connecting), and again every timeout after that. Nothing needs
//    to wake up for it: the dropped bytes matter only once the sender speaks
//    again, so that is when the clock is read. Until then they wait, within
//    the limit below.

#include <QByteArray>

#include <chrono>
#include <cstring>

class TSenderLines {
public:
    using Clock = std::chrono::steady_clock;
    // An unfinished line longer than this is refused.
    static constexpr qsizetype kMaxLineBytes = qsizetype(1) << 20;

    explicit TSenderLines(Clock::time_point connected) : armed_(connected) { }

    // Appends to out every line the bytes complete, each with its CR, and
    // keeps the rest. timeout 0 means none. Returns false when the
    // unfinished line has grown beyond kMaxLineBytes.
    bool Feed(const char* data, qsizetype size, Clock::time_point now, std::chrono::milliseconds timeout,
              QByteArray& out)
    {
        if (timeout.count() > 0 && now - armed_ >= timeout) {
            partial_.clear();
            armed_ += (now - armed_) / timeout * timeout;
        }
        const auto* lastCr = static_cast<const char*>(::memrchr(data, '\r', size_t(size)));
        if (!lastCr) {
            partial_.append(data, size);
            return partial_.size() <= kMaxLineBytes;
        }
        const char* rest = lastCr + 1;
        out.append(partial_).append(data, rest - data);
        partial_.clear();
        partial_.append(rest, data + size - rest);
        armed_ = now;
        return partial_.size() <= kMaxLineBytes;
    }

    // Forgets the unfinished line.
    void Drop() { partial_.clear(); }
    qsizetype Pending() const { return partial_.size(); }

private:
    QByteArray partial_;
    Clock::time_point armed_;
};

// A datagram as lines: its bytes, and a CR at its end unless it has one
// already; senders often send one command per datagram without a CR. An
// empty datagram holds no line.
inline void AppendDatagram(const char* data, qsizetype size, QByteArray& out)
{
    if (size <= 0)
        return;
    out.append(data, size);
    if (data[size - 1] != '\r')
        out.append('\r');
}
