#pragma once
// Decodes the marked input a Linux tty produces with PARMRK (and INPCK) set,
// for devices whose driver keeps no error counters: a received 0xFF arrives
// doubled, a break as FF 00 00, a character with a parity or framing error
// as FF 00 <char>. The decoder restores the data bytes and counts the
// events; its state carries over between chunks. Pure logic.

#include <QByteArray>

#include <cstdint>

class TSerialMarkedInput {
public:
    // Returns the data bytes of the chunk, marks removed. A character that
    // arrived with an error is kept, as an unmarked line would deliver it.
    QByteArray Decode(const char* data, qsizetype size);
    void Reset() { state_ = State::Data; }

    uint64_t Breaks() const { return breaks_; }
    uint64_t Errors() const { return errors_; }

private:
    enum class State { Data, Mark, MarkZero };
    State state_ = State::Data;
    uint64_t breaks_ = 0;
    uint64_t errors_ = 0;
};
