#include "platform/widgets/TerminalBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
constexpr int kTabWidth = 8;

// The first control byte (below 32) in [p, end), or end. Received lines are
// long runs of printable bytes, so it looks at eight bytes at a time: a word
// holds a byte below 32 exactly when (w - 0x20 in every byte) & ~w has a top
// bit set somewhere.
const char* FindControl(const char* p, const char* end)
{
    constexpr uint64_t kSpaces = 0x2020202020202020, kTopBits = 0x8080808080808080;
    for (; end - p >= 8; p += 8) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        if ((w - kSpaces) & ~w & kTopBits)
            break;
    }
    while (p < end && uchar(*p) >= 32)
        ++p;
    return p;
}
} // namespace

TTerminalBuffer::TTerminalBuffer() : cells_(size_t(Capacity) * Columns, ' ') { }

void TTerminalBuffer::Clear()
{
    std::fill(cells_.begin(), cells_.end(), ' ');
    first_ = 0;
    count_ = ScreenRows;
    row_ = col_ = 0;
    scrolled_ = 0;
}

QByteArrayView TTerminalBuffer::Row(int index) const
{
    return QByteArrayView(&cells_[size_t((first_ + index) % Capacity) * Columns], Columns);
}

void TTerminalBuffer::LineFeed()
{
    if (row_ < ScreenRows - 1) {
        ++row_;
        return;
    }
    // Scroll: a fresh row at the bottom, the oldest dropped once the ring is full.
    if (count_ < Capacity)
        ++count_;
    else
        first_ = (first_ + 1) % Capacity;
    ++scrolled_;
    std::memset(RowData(count_ - 1), ' ', Columns);
}

int TTerminalBuffer::Write(QByteArrayView bytes)
{
    int bells = 0;
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = uchar(*p);
        if (b >= 32) {
            // Copy the run of printable bytes that fits on this row at once.
            if (col_ == Columns) {
                col_ = 0;
                LineFeed();
            }
            const char* run = p;
            p = FindControl(p, p + std::min<qsizetype>(Columns - col_, end - p));
            std::memcpy(RowData(count_ - ScreenRows + row_) + col_, run, size_t(p - run));
            col_ += int(p - run);
            continue;
        }
        switch (b) {
        case '\r': col_ = 0; break;
        case '\n': LineFeed(); break;
        case '\b': col_ = std::max(0, col_ - 1); break;
        case '\t':
            if (col_ < Columns - 1)
                col_ = std::min(Columns - 1, (col_ / kTabWidth + 1) * kTabWidth);
            break;
        case '\a': ++bells; break;
        default: break; // other control bytes have no effect
        }
        ++p;
    }
    return bells;
}
