#include "rds/RdsText.h"

#include <algorithm>
#include <bit>

namespace {

constexpr quint64 lowBits(int n) { return n >= 64 ? ~quint64(0) : (quint64(1) << n) - 1; }

} // namespace

TRdsText::TRdsText(int segments, int charsPerSegment, bool endMarks)
    : segments_(segments), perSegment_(charsPerSegment), endMarks_(endMarks)
{
    Q_ASSERT(segments > 0 && charsPerSegment > 0 && charsPerSegment <= 4 && capacity() <= kMaxChars);
    chars_.fill(kUnknown);
}

int TRdsText::Clear()
{
    int changes = 0;
    if (std::any_of(chars_.begin(), chars_.end(), [](quint16 c) { return c != kUnknown; }))
        changes |= ReceivedChanged;
    if (wholeLength_ >= 0)
        changes |= WholeChanged;
    chars_.fill(kUnknown);
    seen_ = 0;
    cycleLength_ = 0;
    wholeLength_ = -1;
    return changes;
}

int TRdsText::Clear(int charsPerSegment)
{
    Q_ASSERT(charsPerSegment > 0 && charsPerSegment <= 4 && segments_ * charsPerSegment <= kMaxChars);
    perSegment_ = charsPerSegment;
    return Clear();
}

int TRdsText::Put(int segment, const quint16* chars)
{
    if (segment < 0 || segment >= segments_)
        return 0;
    const int first = segment * perSegment_;
    int changes = 0;
    bool changed = false;
    quint64 written = 0;
    for (int k = 0; k < perSegment_; ++k) {
        const quint16 c = chars[k];
        if (c == kUnknown)
            continue;
        quint16& held = chars_[size_t(first + k)];
        if (held != c) {
            changes |= ReceivedChanged;
            changed = changed || held != kUnknown;
            held = c;
        }
        written |= quint64(1) << (first + k);
    }
    if (changed) {
        seen_ = written;
        cycleLength_ = 0;
    } else {
        const quint64 segmentBits = lowBits(perSegment_) << first;
        if (endMarks_ && segment == 0 && written == segmentBits && (seen_ & segmentBits) == segmentBits) {
            // The first segment has come round again: if nothing after some
            // segment has arrived since the last change, the text ends there.
            const int length = 64 - std::countl_zero(seen_);
            if (seen_ == lowBits(length) && length % perSegment_ == 0)
                cycleLength_ = length;
        }
        seen_ |= written;
        if (cycleLength_ > 0 && cycleLength_ < 64 && (seen_ >> cycleLength_) != 0)
            cycleLength_ = 0; // more came after all
    }
    if (updateWhole())
        changes |= WholeChanged;
    return changes;
}

int TRdsText::span() const
{
    if (endMarks_) {
        const auto end = std::find(chars_.begin(), chars_.begin() + capacity(), RdsCharset::kEndOfText);
        if (end != chars_.begin() + capacity())
            return int(end - chars_.begin()) + 1;
        if (cycleLength_ > 0)
            return cycleLength_;
    }
    return capacity();
}

int TRdsText::textLength(int spanned) const
{
    return spanned > 0 && chars_[size_t(spanned - 1)] == RdsCharset::kEndOfText ? spanned - 1 : spanned;
}

bool TRdsText::updateWhole()
{
    const int spanned = span();
    if ((seen_ & lowBits(spanned)) != lowBits(spanned))
        return false;
    const int length = textLength(spanned);
    if (wholeLength_ == length && std::equal(whole_.begin(), whole_.begin() + length, chars_.begin()))
        return false;
    std::copy(chars_.begin(), chars_.begin() + length, whole_.begin());
    wholeLength_ = length;
    return true;
}

QString TRdsText::decode(const quint16* codes, int from, int to)
{
    QString text(std::max(0, to - from), QChar(u' '));
    for (int i = from; i < to; ++i)
        if (codes[i] != kUnknown)
            text[i - from] = RdsCharset::ToUnicode(quint8(codes[i]));
    return text;
}

QString TRdsText::Text(TDisplayRule rule) const
{
    QString text = Slice(rule, 0, kMaxChars);
    if (endMarks_) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ')
            --end;
        text.truncate(end);
    }
    return text;
}

QString TRdsText::Slice(TDisplayRule rule, int start, int length) const
{
    const bool whole = rule == TDisplayRule::Whole;
    if (whole ? wholeLength_ < 0 : std::all_of(chars_.begin(), chars_.end(), [](quint16 c) { return c == kUnknown; }))
        return {};
    const int end = whole ? wholeLength_ : textLength(span());
    const int from = std::clamp(start, 0, end);
    return decode(whole ? whole_.data() : chars_.data(), from,
                  std::clamp(start + std::clamp(length, 0, kMaxChars), from, end));
}
