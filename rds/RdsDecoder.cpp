/*
 * TRdsDecoder::Feed takes one group, resolves its PI and sends it by group type code to one
 * handler per group type. Each handler writes the decoder's fields and returns RdsChange bits,
 * which Feed ORs together. Fields are written through assign, so a bit is set only when a value
 * really differs. The text handlers go through TRdsText's Put and Clear, and shown turns the
 * text's change mask into the bit for the current display rule plus Received. Time comes in only
 * as arguments, so the lamp and the running clock are worked out from stored time points.
 */
#include "rds/RdsDecoder.h"

namespace Change = RdsChange;

namespace {

// Group type codes: the type number times two, plus one for version B.
constexpr int k0A = 0, k0B = 1, k2A = 4, k2B = 5, k3A = 6, k4A = 8, k10A = 20, k14A = 28, k14B = 29, k15B = 31;

// This is passed to Put in place of each character of a block that came in error.
constexpr quint16 kUnknown = TRdsText::kUnknown;

// An alternative-frequency code of 0A block C that tells of one: a VHF
// frequency (1..204) or the number of frequencies that follow (225..249).
// 224 says there are none, 205 fills.
bool tellsOfFrequency(quint8 code) { return (code >= 1 && code <= 204) || (code >= 225 && code <= 249); }

// The group types an open data application may use; the others have a
// fixed meaning.
bool isOpenDataType(int typeCode)
{
    // A type code is type * 2 plus version, so an even code is version A. 10..18 covers 5A..9A and
    // 22..26 covers 11A..13A. For example, 12 (6A) is accepted, 13 (6B) is not, and 20 (10A, the
    // programme type name) is left out.
    return typeCode % 2 == 0 && ((typeCode >= 10 && typeCode <= 18) || (typeCode >= 22 && typeCode <= 26));
}

// The two characters of a block, or two unknowns when it came in error.
void charsOf(const TRdsGroup& group, TRdsGroup::TBlock block, quint16* out)
{
    // The high byte is the first character and the low byte the second, so block 0x4142 gives 0x41
    // then 0x42. A block in error gives two kUnknown values.
    const bool has = group.Has(block);
    out[0] = has ? group.Block(block) >> 8 : kUnknown;
    out[1] = has ? group.Block(block) & 0xFF : kUnknown;
}

// Returns the change bit only when the value differs. Feeding the same value again returns 0, so
// callers can OR the results without false reports.
template <typename T> unsigned assign(T& field, T value, unsigned change)
{
    if (field == value)
        return 0;
    field = value;
    return change;
}

} // namespace

TRdsDecoder::TRdsDecoder(TDisplayRule rule) : rule_(rule) { }

// Besides the station fields, this clears pi_, the lamp time and the group count, which
// clearStation leaves alone.
void TRdsDecoder::Reset()
{
    clearStation();
    pi_.reset();
    lastDecoded_.reset();
    groups_ = 0;
}

// Only the texts read through rule_ can look different, and that includes the RT+ items because
// ItemText slices rt_ under rule_. Flags, PTY and the clock are not affected.
unsigned TRdsDecoder::SetDisplayRule(TDisplayRule rule)
{
    if (rule == rule_)
        return 0;
    rule_ = rule;
    return Change::Ps | Change::Rt | Change::Ptyn | Change::RtPlus;
}

unsigned TRdsDecoder::Feed(const TRdsGroup& group, Clock::time_point now)
{
    // piOf falls back to pi_, so a group with a lost PI is dropped only while no PI has yet been
    // received.
    const std::optional<quint16> pi = piOf(group);
    if (!pi)
        return 0;
    unsigned changes = 0;
    // An empty pi_ also differs from a received PI, so the very first PI runs clearStation and
    // reports every bit except Decoding.
    if (pi != pi_) {
        changes |= clearStation();
        pi_ = pi;
    }
    // Without block B the group type is unknown. Any new-station bits are still returned.
    if (!group.Has(TRdsGroup::B))
        return changes;

    // The bit is reported only when the lamp was out at now. A steady stream of groups reports it
    // once, at the first group.
    if (!TRdsDecoder::Decoding(now))
        changes |= Change::Decoding;
    lastDecoded_ = now;
    ++groups_;
    changes |= assign(tp_, group.TrafficProgramme(), Change::Flags);
    changes |= assign(pty_, group.ProgrammeType(), Change::Pty);

    switch (const int type = group.TypeCode()) {
    case k0A:
    case k0B: changes |= basicTuning(group); break;
    case k2A:
    case k2B: changes |= radioText(group); break;
    case k3A: changes |= openDataAnnouncement(group); break;
    case k4A: changes |= clockTime(group, now); break;
    case k10A: changes |= programmeTypeName(group); break;
    case k14A:
    case k14B: changes |= assign(eon_, true, Change::Flags); break;
    case k15B: changes |= switchingInformation(group); break;
    default:
        // The RT+ carrier type is known only after a 3A announcement. An empty rtPlusType_ never
        // equals any type code, so nothing happens before that.
        if (type == rtPlusType_)
            changes |= radioTextPlus(group);
        break;
    }
    return changes;
}

std::optional<quint16> TRdsDecoder::piOf(const TRdsGroup& group) const
{
    if (group.Has(TRdsGroup::A))
        return group.Block(TRdsGroup::A);
    // A version B group repeats the PI in block C, which stands in when block A was lost.
    if (group.Has(TRdsGroup::B) && group.VersionB() && group.Has(TRdsGroup::C))
        return group.Block(TRdsGroup::C);
    return pi_;
}

// Returns All without Decoding, so a new station reports Station and every field bit. rt_ goes
// back to four characters per segment, as for 2A. ptynFlag_ is left empty, so the first 10A group
// of the new station does not clear again.
unsigned TRdsDecoder::clearStation()
{
    pty_ = -1;
    tp_ = ta_ = music_ = af_ = eon_ = false;
    di_ = 0;
    ps_.Clear();
    rt_.Clear(4);
    rtFlag_.reset();
    rtVersionB_ = false;
    ptyn_.Clear();
    ptynFlag_.reset();
    clock_.reset();
    rtPlusType_.reset();
    itemRunning_ = itemToggle_ = false;
    tags_.fill(std::nullopt);
    return Change::All & ~unsigned(Change::Decoding);
}

unsigned TRdsDecoder::shown(int textChanges, unsigned change) const
{
    // textChanges is a TRdsText change mask. The given bit is reported when the mask holds the
    // flag for the current rule, and Received is reported whenever ReceivedChanged is set, under
    // either rule.
    const int underRule = rule_ == TDisplayRule::Whole ? TRdsText::WholeChanged : TRdsText::ReceivedChanged;
    return (textChanges & underRule ? change : 0u) |
        (textChanges & TRdsText::ReceivedChanged ? unsigned(Change::Received) : 0u);
}

// 0A/0B and, for the flags, 15B: the switching information of block B.
unsigned TRdsDecoder::switchingInformation(const TRdsGroup& group)
{
    const quint16 b = group.Block(TRdsGroup::B);
    // The segment address is in B's two low bits and the bit to store is B's bit 2. With bit 2
    // set, segment 0 sets di_ bit 3 and segment 3 sets bit 0, the stereo bit. The other three bits
    // keep what they held.
    const int diBit = 3 - (b & 0x3); // segment 0 carries d3, segment 3 d0
    const quint8 di = quint8((di_ & ~(1u << diBit)) | (((b >> 2) & 1u) << diBit));
    return assign(ta_, bool((b >> 4) & 1), Change::Flags) | assign(music_, bool((b >> 3) & 1), Change::Flags) |
        assign(di_, di, Change::Flags);
}

unsigned TRdsDecoder::basicTuning(const TRdsGroup& group)
{
    unsigned changes = switchingInformation(group);
    // Only 0A carries alternative frequencies in block C; in 0B that block repeats the PI. Once
    // set, af_ stays true until clearStation.
    if (!group.VersionB() && group.Has(TRdsGroup::C)) {
        const quint16 c = group.Block(TRdsGroup::C);
        if (tellsOfFrequency(quint8(c >> 8)) || tellsOfFrequency(quint8(c & 0xFF)))
            changes |= assign(af_, true, Change::Flags);
    }
    quint16 chars[2];
    charsOf(group, TRdsGroup::D, chars);
    // B & 3 is the segment 0..3, which chooses which pair of the eight PS characters the block D
    // characters fill.
    return changes | shown(ps_.Put(group.Block(TRdsGroup::B) & 0x3, chars), Change::Ps);
}

unsigned TRdsDecoder::radioText(const TRdsGroup& group)
{
    const quint16 b = group.Block(TRdsGroup::B);
    const bool flag = (b >> 4) & 1;
    const bool versionB = group.VersionB();
    unsigned changes = 0;
    // An empty rtFlag_ compares unequal, so the first RadioText group after a station change also
    // clears. The clear sets two characters per segment for 2B (32 in all) and four for 2A (64).
    if (rtFlag_ != flag || rtVersionB_ != versionB)
        changes |= shown(rt_.Clear(versionB ? 2 : 4), Change::Rt);
    rtFlag_ = flag;
    rtVersionB_ = versionB;
    quint16 chars[4];
    if (versionB) {
        charsOf(group, TRdsGroup::D, chars);
    } else {
        charsOf(group, TRdsGroup::C, chars);
        charsOf(group, TRdsGroup::D, chars + 2);
    }
    // B & 0xF is the segment 0..15. For 2B only the first two entries of chars are filled, which
    // matches the two characters per segment set by Clear.
    return changes | shown(rt_.Put(b & 0xF, chars), Change::Rt);
}

unsigned TRdsDecoder::openDataAnnouncement(const TRdsGroup& group)
{
    // Only an announcement with the RT+ application ID is used; any other open data application is
    // ignored.
    if (!group.Has(TRdsGroup::D) || group.Block(TRdsGroup::D) != kRtPlusAid)
        return 0;
    // The five low bits of B name the carrying group type code. For example, 24 is 12A.
    const int carrier = group.Block(TRdsGroup::B) & 0x1F;
    if (!isOpenDataType(carrier))
        return 0;
    return assign(rtPlusType_, std::optional<int>(carrier), Change::RtPlus);
}

unsigned TRdsDecoder::clockTime(const TRdsGroup& group, Clock::time_point now)
{
    const std::optional<TRdsClockTime> time = DecodeClockTime(group);
    if (!time)
        return 0;
    // The arrival time is updated even when the same time comes again, so LocalTimeAt runs on from
    // the latest arrival.
    clockArrived_ = now;
    return assign(clock_, time, Change::ClockTime);
}

unsigned TRdsDecoder::programmeTypeName(const TRdsGroup& group)
{
    const quint16 b = group.Block(TRdsGroup::B);
    const bool flag = (b >> 4) & 1;
    unsigned changes = 0;
    // A first 10A group with no flag yet does not clear. The mask keeps only the Ptyn bit, so a
    // programme type name never reports Received.
    if (ptynFlag_ && *ptynFlag_ != flag)
        changes |= shown(ptyn_.Clear(), Change::Ptyn) & Change::Ptyn;
    ptynFlag_ = flag;
    quint16 chars[4];
    charsOf(group, TRdsGroup::C, chars);
    charsOf(group, TRdsGroup::D, chars + 2);
    return changes | (shown(ptyn_.Put(b & 0x1, chars), Change::Ptyn) & Change::Ptyn);
}

unsigned TRdsDecoder::radioTextPlus(const TRdsGroup& group)
{
    const quint16 b = group.Block(TRdsGroup::B);
    unsigned changes = 0;
    const bool toggle = (b >> 4) & 1;
    // itemToggle_ starts false after clearStation, so a first group with toggle 1 also counts as a
    // new item.
    if (toggle != itemToggle_) {
        itemToggle_ = toggle;
        tags_.fill(std::nullopt);
        changes |= Change::RtPlus;
    }
    changes |= assign(itemRunning_, bool((b >> 3) & 1), Change::RtPlus);

    // A tag is kept only for a nonzero content type and only when it ends inside the RT. For
    // example, start 10 with marker 5 gives length 6, which covers characters 10..15.
    const auto keep = [&](int contentType, int start, int lengthMarker) {
        // The length marker counts the characters after the first one.
        const TRtPlusTag tag{start, lengthMarker + 1};
        if (contentType != 0 && tag.Start + tag.Length <= TRdsText::kMaxChars)
            changes |= assign(tags_[size_t(contentType)], std::optional<TRtPlusTag>(tag), Change::RtPlus);
    };
    if (!group.Has(TRdsGroup::C))
        return changes;
    const quint16 c = group.Block(TRdsGroup::C);
    // For the first tag, the 6-bit content type is B bits 0..2 above C bits 13..15. The start is C
    // bits 7..12 and the length marker is C bits 1..6.
    keep(((b & 0x7) << 3) | (c >> 13), (c >> 7) & 0x3F, (c >> 1) & 0x3F);
    if (group.Has(TRdsGroup::D)) {
        const quint16 d = group.Block(TRdsGroup::D);
        // For the second tag, the content type is C bit 0 above D bits 11..15. The start is D bits
        // 5..10, and the length marker has only five bits, D bits 0..4.
        keep(((c & 0x1) << 5) | (d >> 11), (d >> 5) & 0x3F, d & 0x1F);
    }
    return changes;
}

std::optional<QDateTime> TRdsDecoder::LocalTimeAt(Clock::time_point now) const
{
    if (!clock_)
        return std::nullopt;
    // A now earlier than the arrival is clamped to no elapsed time, so the clock shows the
    // received minute rather than running backwards.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - clockArrived_);
    return clock_->Local().addMSecs(std::max<qint64>(0, elapsed.count()));
}

std::optional<TRdsDecoder::TRtPlusTag> TRdsDecoder::Tag(int contentType) const
{
    // tags_ has 64 entries indexed directly by content type; index 0 is never looked up here.
    if (contentType < 1 || contentType > 63)
        return std::nullopt;
    return tags_[size_t(contentType)];
}

QString TRdsDecoder::ItemText(int contentType) const
{
    const std::optional<TRtPlusTag> tag = Tag(contentType);
    // Even with a tag known, nothing is shown while the item-running bit is clear.
    if (!itemRunning_ || !tag)
        return {};
    return rt_.Slice(rule_, tag->Start, tag->Length).trimmed();
}

// The comparison is strict, so the lamp is out at exactly kDecodingHold after the last group.
bool TRdsDecoder::Decoding(Clock::time_point now) const { return lastDecoded_ && now - *lastDecoded_ < kDecodingHold; }

std::optional<TRdsDecoder::Clock::time_point> TRdsDecoder::DecodingUntil() const
{
    // Only an empty lastDecoded_ gives none. After any decoded group, this returns the end of the
    // hold even when that time has passed.
    if (!lastDecoded_)
        return std::nullopt;
    return *lastDecoded_ + kDecodingHold;
}
