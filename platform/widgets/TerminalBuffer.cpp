#include "platform/widgets/TerminalBuffer.h"

#include "platform/base/ByteEscape.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr int kTabWidth = 8;
// Written bytes kept per row: a full row and its CR LF, and one more.
constexpr int kLogPerRow = TTerminalBuffer::Columns + 3;
// Times kept per row: the window writes a line and its CR LF in one turn of
// the event loop, so even a row of its own per turn needs one.
constexpr int kStampsPerRow = 2;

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

TTerminalBuffer::TTerminalBuffer(int capacity) { Reset(BoundedCapacity(capacity)); }

int TTerminalBuffer::BoundedCapacity(int rows) { return std::clamp(rows, MinCapacity, MaxCapacity); }

void TTerminalBuffer::Reset(int capacity)
{
    capacity_ = capacity;
    cells_.assign(size_t(capacity) * Columns, ' ');
    info_.assign(size_t(capacity), TRowInfo());
    log_.resize(size_t(capacity) * kLogPerRow);
    first_ = 0;
    count_ = ScreenRows;
    row_ = col_ = 0;
    scrolled_ = 0;
    stamped_ = false;
    pendingCR_ = false;
}

void TTerminalBuffer::Clear()
{
    Reset(capacity_);
    logStart_ = logged_;
    logAtRowStart_ = true;
    stamps_.clear();
}

void TTerminalBuffer::SetCapacity(int rows)
{
    rows = BoundedCapacity(rows);
    if (rows != capacity_)
        Redraw(rows, escaped_);
}

void TTerminalBuffer::SetEscaped(bool on)
{
    if (on != escaped_)
        Redraw(capacity_, on);
}

QByteArrayView TTerminalBuffer::Row(int index) const
{
    return QByteArrayView(&cells_[size_t(Slot(index)) * Columns], Columns);
}

void TTerminalBuffer::LineFeed()
{
    if (row_ < ScreenRows - 1) {
        ++row_;
    } else {
        // Scroll: a fresh row at the bottom, the oldest dropped once the ring is full.
        if (count_ < capacity_)
            ++count_;
        else if (++first_ == capacity_)
            first_ = 0;
        ++scrolled_;
        std::memset(RowData(count_ - 1), ' ', Columns);
    }
    CursorInfo() = TRowInfo();
    stamped_ = false;
}

void TTerminalBuffer::Stamp(qint64 source)
{
    TRowInfo& info = CursorInfo();
    info.source = source;
    stamped_ = true;
    if (!redrawing_) {
        info.time = writeTime_;
        return;
    }
    // Drawn anew: the time its first byte was written at.
    while (nextStamp_ < stamps_.size() && stamps_[nextStamp_].source <= source)
        ++nextStamp_;
    info.time = nextStamp_ > 0 ? stamps_[nextStamp_ - 1].time : 0;
}

int TTerminalBuffer::Write(QByteArrayView bytes, qint64 timeMs)
{
    writeTime_ = timeMs;
    const qint64 source = logged_;
    if (!bytes.isEmpty() && (stamps_.empty() || stamps_.back().time != timeMs)) {
        stamps_.push_back({source, timeMs});
        if (stamps_.size() > size_t(capacity_) * kStampsPerRow)
            stamps_.pop_front();
    }
    Log(bytes);
    if (escaped_) {
        ApplyEscaped(bytes, source);
        return 0;
    }
    return ApplyPlain(bytes, source);
}

int TTerminalBuffer::ApplyPlain(QByteArrayView bytes, qint64 source)
{
    int bells = 0;
    const char* const begin = bytes.data();
    const char* p = begin;
    const char* const end = p + bytes.size();
    while (p < end) {
        const unsigned char b = uchar(*p);
        if (b >= 32) {
            // Copy the run of printable bytes that fits on this row at once.
            if (col_ == Columns) {
                col_ = 0;
                LineFeed();
                CursorInfo().continues = true;
            }
            if (!stamped_)
                Stamp(source + (p - begin));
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

void TTerminalBuffer::PutText(const char* text, int length, qint64 source)
{
    while (length > 0) {
        if (col_ == Columns) {
            col_ = 0;
            LineFeed();
            CursorInfo().continues = true;
        }
        if (!stamped_)
            Stamp(source);
        const int n = std::min(length, Columns - col_);
        std::memcpy(RowData(count_ - ScreenRows + row_) + col_, text, size_t(n));
        col_ += n;
        text += n;
        length -= n;
    }
}

// Every byte shows as text but CR LF, which still ends the row: the window
// ends each line so, and a line holds no CR of its own. A CR is held until
// the next byte tells which it is.
void TTerminalBuffer::ApplyEscaped(QByteArrayView bytes, qint64 source)
{
    const char* const begin = bytes.data();
    const char* p = begin;
    const char* const end = p + bytes.size();
    while (p < end) {
        if (pendingCR_) {
            pendingCR_ = false;
            if (*p == '\n') {
                col_ = 0;
                LineFeed();
                ++p;
                continue;
            }
            PutText("\\r", 2, source + (p - begin) - 1);
        }
        if (*p == '\r') {
            pendingCR_ = true;
            ++p;
            continue;
        }
        const char* run = p;
        while (p < end && ByteEscape::IsPlain(uchar(*p)))
            ++p;
        if (p > run) {
            PutText(run, int(p - run), source + (run - begin));
            continue;
        }
        char escape[ByteEscape::kMaxPerByte];
        const int length = int(ByteEscape::Put(escape, QByteArrayView(p, 1)) - escape);
        PutText(escape, length, source + (p - begin));
        ++p;
    }
}

void TTerminalBuffer::Log(QByteArrayView bytes)
{
    const qint64 size = qint64(log_.size());
    // Of a write longer than the log, only its end is kept.
    const qsizetype skip = qsizetype(std::max<qint64>(0, bytes.size() - size));
    qint64 offset = logged_ + skip;
    for (const char* p = bytes.data() + skip; p < bytes.data() + bytes.size();) {
        const qint64 at = offset % size;
        const qsizetype n = qsizetype(std::min<qint64>(size - at, bytes.data() + bytes.size() - p));
        std::memcpy(&log_[size_t(at)], p, size_t(n));
        p += n;
        offset += n;
    }
    logged_ += bytes.size();
    if (logged_ - logStart_ > size) {
        logStart_ = logged_ - size;
        logAtRowStart_ = false;
    }
}

void TTerminalBuffer::Redraw(int capacity, bool escaped)
{
    QByteArray raw(qsizetype(logged_ - logStart_), Qt::Uninitialized);
    for (qint64 o = logStart_; o < logged_; ++o)
        raw[qsizetype(o - logStart_)] = log_[size_t(o % qint64(log_.size()))];
    // A log that begins in the middle of a row is drawn from the next one.
    qsizetype skip = 0;
    if (!logAtRowStart_) {
        const qsizetype rowEnd = raw.indexOf("\r\n");
        skip = rowEnd < 0 ? 0 : rowEnd + 2;
    }
    const qint64 rawStart = logStart_ + skip;
    const QByteArrayView drawn = QByteArrayView(raw).sliced(skip);

    Reset(capacity);
    escaped_ = escaped;
    const qsizetype kept = std::min<qsizetype>(drawn.size(), qsizetype(log_.size()));
    logStart_ = logged_ - kept;
    logAtRowStart_ = kept == drawn.size();
    for (qint64 o = logStart_; o < logged_; ++o)
        log_[size_t(o % qint64(log_.size()))] = drawn[qsizetype(o - rawStart)];

    // Times of bytes no longer logged are not needed; the one in force at
    // the log's start is.
    while (stamps_.size() > 1 && stamps_[1].source <= logStart_)
        stamps_.pop_front();
    while (stamps_.size() > size_t(capacity_) * kStampsPerRow)
        stamps_.pop_front();
    redrawing_ = true;
    nextStamp_ = 0;
    if (escaped_)
        ApplyEscaped(drawn, rawStart);
    else
        ApplyPlain(drawn, rawStart);
    redrawing_ = false;
}
