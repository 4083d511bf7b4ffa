/*
 * Builds the group stream a transmitter would send. nextGroup steps a cycle of PS and RT slots,
 * and sends a 4A clock group instead in the group during which a UTC minute begins. Time is
 * counted in groups since Start and turned into steady-clock time by GroupsDuration. That time is
 * then mapped to UTC through the anchor set by SetWallClock. Texts come in as LED bytes or as a
 * QString, are converted to RDS codes and are held in fixed arrays padded with blanks. Replacing a
 * RadioText flips its A/B flag.
 */
#include "rds/RdsEncoder.h"

#include "rds/RdsCharset.h"
#include "rds/RdsEncoding.h"

#include <QtNumeric>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// One group takes 104 / 1187.5 s = 208 / 2375 s.
constexpr qint64 kGroupsPerPeriod = 2375;
// 2375 groups take exactly 208 s, so whole periods stay exact in integer nanoseconds. A single
// group is 208e9 / 2375 ns, which rounds down to 87,578,947 ns.
constexpr qint64 kNanosecondsPerPeriod = 208'000'000'000;

constexpr qint64 kMinutesPerDay = 24 * 60;
constexpr qint64 kMjdOf1970 = 40587; // 1970-01-01
constexpr int kMaxOffsetHalfHours = 31;

constexpr quint8 kBlank = 0x20;

// Rounds toward negative infinity, unlike C++ division, which rounds toward zero. So floorDiv(-1,
// 60) is -1, and a time before the epoch falls in the previous minute or day.
qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

quint16 word(quint8 high, quint8 low) { return quint16(high << 8 | low); }

QString decoded(const quint8* codes, int count)
{
    QString text(count, QChar(u' '));
    for (int i = 0; i < count; ++i)
        text[i] = RdsCharset::ToUnicode(codes[i]);
    return text;
}

} // namespace

TRdsEncoder::Clock::duration TRdsEncoder::GroupsDuration(quint64 groups)
{
    // Splitting into whole periods keeps groups * 208e9 from overflowing for long runs. Only the
    // remainder is rounded. For example, 2376 groups gives 208 s plus 87,578,947 ns.
    const auto periods = qint64(groups / kGroupsPerPeriod);
    const auto rest = qint64(groups % kGroupsPerPeriod);
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(periods * kNanosecondsPerPeriod + rest * kNanosecondsPerPeriod / kGroupsPerPeriod));
}

TRdsEncoder::TRdsEncoder(TGroupSequence sequence)
{
    SetSequence(std::move(sequence));
    ps_.fill(kBlank);
    rt_.fill(kBlank);
}

void TRdsEncoder::SetSequence(TGroupSequence sequence)
{
    sequence_ = std::move(sequence);
    // An empty cycle is replaced by the default one, so the modulo in nextGroup never divides by
    // zero.
    if (sequence_.Cycle.empty())
        sequence_.Cycle = TGroupSequence{}.Cycle;
    slot_ = 0;
}

void TRdsEncoder::Start(Clock::time_point start, const QDateTime& wallClock)
{
    started_ = true;
    start_ = start;
    sent_ = 0;
    slot_ = 0;
    psSegment_ = 0;
    rtSegment_ = 0;
    SetWallClock(start, wallClock);
}

void TRdsEncoder::SetWallClock(Clock::time_point at, const QDateTime& wallClock)
{
    wallClockValid_ = wallClock.isValid();
    wallAnchor_ = at;
    // An invalid wall clock turns clock groups off.
    wallAnchorUtcMs_ = wallClockValid_ ? wallClock.toMSecsSinceEpoch() : 0;
    // The offset is rounded to half hours and clamped to the five bits the group carries. For
    // example, +5:45 is 20700 s, which is 11.5 half hours and rounds to 12, so +6:00 is sent.
    const int halfHours = wallClockValid_ ? qRound(wallClock.offsetFromUtc() / 1800.0) : 0;
    offsetHalfHours_ = std::clamp(halfHours, -kMaxOffsetHalfHours, kMaxOffsetHalfHours);
}

bool TRdsEncoder::SetPs(QByteArrayView ledText) { return setPsCodes(RdsEncoding::CodesOfLedText(ledText)); }
bool TRdsEncoder::SetRt(QByteArrayView ledText) { return setRtCodes(RdsEncoding::CodesOfLedText(ledText)); }
bool TRdsEncoder::SetPsText(QStringView text) { return setPsCodes(RdsEncoding::Codes(text)); }
bool TRdsEncoder::SetRtText(QStringView text) { return setRtCodes(RdsEncoding::Codes(text)); }

bool TRdsEncoder::setPsCodes(QByteArrayView codes)
{
    std::array<quint8, 8> ps;
    ps.fill(kBlank);
    // A longer PS is cut to 8 codes and a shorter one is padded with blanks.
    std::copy_n(codes.begin(), std::min<qsizetype>(codes.size(), 8), ps.begin());
    if (ps == ps_)
        return false;
    ps_ = ps;
    return true;
}

bool TRdsEncoder::setRtCodes(QByteArrayView codes)
{
    const int length = int(std::min<qsizetype>(codes.size(), 64));
    const bool hadText = rtSegments_ > 0;
    // The very first text always counts as a change. After that, an identical text returns false
    // without flipping the flag.
    if (hadText && length == rtLength_ && std::equal(codes.begin(), codes.begin() + length, rt_.begin()))
        return false;
    rt_.fill(kBlank);
    std::copy_n(codes.begin(), length, rt_.begin());
    if (length < 64)
        rt_[size_t(length)] = RdsCharset::kEndOfText;
    rtLength_ = length;
    // The segments cover the text plus the end code, rounded up to four characters. Length 10
    // gives (10 + 4) / 4 = 3 segments. Length 0 gives one segment holding just the end code, and
    // 64 is capped at 16 segments.
    rtSegments_ = std::min(16, (length + 1 + 3) / 4);
    rtSegment_ = 0;
    // The flag flips only when earlier text is replaced, so a receiver clears its old RadioText.
    if (hadText)
        rtFlag_ = !rtFlag_;
    return true;
}

QByteArray TRdsEncoder::RtCodes() const
{
    // The bytes as sent, including the end code and the blanks up to the segment boundary.
    return QByteArray(reinterpret_cast<const char*>(rt_.data()), rtSegments_ * 4);
}

QString TRdsEncoder::PsText() const { return decoded(ps_.data(), int(ps_.size())); }

QString TRdsEncoder::RtText() const
{
    // Only the rtLength_ text codes are decoded, never the end code.
    QString text = decoded(rt_.data(), rtSegments_ > 0 ? rtLength_ : 0);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    text.truncate(end);
    return text;
}

bool TRdsEncoder::Apply(const TEncoderCommand& command)
{
    auto set = [](auto& field, auto value) {
        if (field == value)
            return false;
        field = value;
        return true;
    };
    switch (command.Field) {
    case TEncoderCommand::Pi: return set(pi_, quint16(command.Value));
    // Only the low five bits are kept, so 36 becomes 4.
    case TEncoderCommand::Pty: return set(pty_, command.Value & 0x1F);
    case TEncoderCommand::Tp: return set(tp_, command.Value != 0);
    case TEncoderCommand::Ta: return set(ta_, command.Value != 0);
    case TEncoderCommand::Ms: return set(music_, command.Value != 0);
    }
    return false;
}

TRdsGroup TRdsEncoder::nextGroup()
{
    // from and due bound this group's transmission. When a UTC minute begins inside it, the clock
    // group replaces this cycle slot and slot_ is not advanced.
    const Clock::time_point from = start_ + GroupsDuration(sent_);
    const Clock::time_point due = start_ + GroupsDuration(sent_ + 1);
    ++sent_;
    if (sequence_.ClockTime && wallClockValid_) {
        const qint64 minute = utcMinuteAt(due);
        if (minute > utcMinuteAt(from))
            return clockTimeGroup(minute);
    }
    const TGroupSlot slot = sequence_.Cycle[slot_];
    slot_ = (slot_ + 1) % sequence_.Cycle.size();
    return slot == TGroupSlot::Ps ? psGroup() : rtGroup();
}

quint16 TRdsEncoder::blockB(int type, int low5) const
{
    // The group type sits in bits 12..15 with the version bit 11 left at zero (version A). TP is
    // bit 10, PTY bits 5..9, and the caller supplies the low five bits.
    return quint16(type << 12 | tp_ << 10 | pty_ << 5 | (low5 & 0x1F));
}

TRdsGroup TRdsEncoder::psGroup()
{
    const int segment = psSegment_;
    psSegment_ = (segment + 1) % 4;
    // The decoder-identification bits go highest first: segment 0 carries bit 3 and segment 3
    // carries bit 0.
    const int di = (di_ >> (3 - segment)) & 1;
    const quint16 b = blockB(0, ta_ << 4 | music_ << 3 | di << 2 | segment);
    return MakeGroup(pi_, b, kNoAlternativeFrequencies, word(ps_[size_t(segment * 2)], ps_[size_t(segment * 2 + 1)]));
}

TRdsGroup TRdsEncoder::rtGroup()
{
    // Before any RadioText is set, RT slots send PS groups instead.
    if (rtSegments_ == 0)
        return psGroup();
    const int segment = rtSegment_;
    rtSegment_ = (segment + 1) % rtSegments_;
    const auto at = size_t(segment * 4);
    return MakeGroup(pi_, blockB(2, rtFlag_ << 4 | segment), word(rt_[at], rt_[at + 1]),
                     word(rt_[at + 2], rt_[at + 3]));
}

TRdsGroup TRdsEncoder::clockTimeGroup(qint64 minute) const
{
    const qint64 day = floorDiv(minute, kMinutesPerDay);
    const int ofDay = int(minute - day * kMinutesPerDay);
    // Masked to 17 bits: block B carries the top two and block C the lower fifteen.
    const int mjd = int((day + kMjdOf1970) & 0x1FFFF);
    const int hour = ofDay / 60;
    // Bit 5 is the sign, set for a negative offset, and bits 0..4 hold the magnitude. For example,
    // -7 half hours gives 0x27.
    const int offset = (offsetHalfHours_ < 0 ? 0x20 : 0) | std::abs(offsetHalfHours_);
    return MakeGroup(pi_, blockB(4, mjd >> 15), quint16((mjd & 0x7FFF) << 1 | hour >> 4),
                     quint16((hour & 0xF) << 12 | (ofDay % 60) << 6 | offset));
}

qint64 TRdsEncoder::utcMinuteAt(Clock::time_point t) const
{
    // The UTC milliseconds at the anchor plus the steady-clock time since the anchor, in
    // nanoseconds, floored to whole minutes since the epoch.
    const qint64 ns = wallAnchorUtcMs_ * 1'000'000 + std::chrono::nanoseconds(t - wallAnchor_).count();
    return floorDiv(ns, qint64(60'000'000'000));
}
