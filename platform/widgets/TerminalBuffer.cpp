#include "platform/widgets/TerminalBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr int kTabWidth = 8;

// The first control byte (below 32) in [p, end), or end. Received lines are
// long runs of printable bytes, so it looks at many bytes at a time: sixteen
// where the processor has SSE2 (a byte is below 32 exactly when the smaller
// of it and 31 is itself), then eight (a word holds a byte below 32 exactly
// when (w - 0x20 in every byte) & ~w has a top bit set somewhere).
const char* FindControl(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(31);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (const int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, below), v)))
            return p + __builtin_ctz(unsigned(hits));
    }
#endif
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
    return QByteArrayView(&cells_[size_t(Slot(index)) * Columns], Columns);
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
    else if (++first_ == Capacity)
        first_ = 0;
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
