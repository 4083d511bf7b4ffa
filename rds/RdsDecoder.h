#pragma once
// What a radio makes of the RDS groups it receives. A plain class: fed one
// group at a time with the time it arrived (any steady clock the caller
// keeps; tests step it), it holds the station's state and says what each
// group changed. Deterministic, no allocation per group beyond the texts
// it is asked for, bounded in memory.
//
// Decoded as a receiver decodes:
//  - PI: a group's PI is block A, or block C of a version B group. A PI that
//    differs from the station's is a new station: everything else is
//    cleared as on a retune, and the group then counts for the new one.
//    A group whose PI was lost (block A in error, and no good block C in a
//    version B group) belongs to the station already received, as the
//    radio stays tuned; before any PI has been received it is not used.
//  - Block B in error: the group type is unknown and nothing but the PI is
//    used. Any other block in error: the characters or values it carries
//    are not used; characters keep what they held.
//  - Every group: TP and PTY. 0A/0B: PS (two characters per segment), TA,
//    music/speech, one decoder-identification bit per segment (segment 3
//    carries the stereo bit); 0A block C: alternative frequencies present.
//    2A/2B: RadioText, 64 or 32 characters; a change of its A/B flag, or
//    between 2A and 2B, clears it; 0x0D ends it. 3A: the RT+ application
//    (AID 0x4BD7) and the group type that carries its tags. 4A: clock time.
//    10A: programme type name, 8 characters, cleared when its A/B flag
//    changes. 14A/14B: other networks (EON). 15B: TA, music/speech and a
//    decoder-identification bit, as 0B carries them.
//  - RT+: the announced group (a version A group of type 5..9 or 11..13)
//    carries item running and item toggle bits and two tags, each a content
//    type with the start and length of its item inside the current RT. A
//    change of the toggle bit starts a new item and forgets the tags.
//  - The RDS lamp: lit while groups decode (a PI known and block B
//    received), out kDecodingHold after the last one.
//
// The texts are shown under a display rule (see TRdsText): "whole" by
// default, or "as received".

#include "rds/ProgrammeType.h"
#include "rds/RdsClock.h"
#include "rds/RdsGroup.h"
#include "rds/RdsText.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <chrono>
#include <optional>

// What a group changed: TRdsDecoder::Feed returns these bits or'ed together.
namespace RdsChange {
enum : unsigned {
    Station = 1u << 0,   // a new PI; every part below was cleared and is flagged too
    Ps = 1u << 1,        // Ps(), the PS under the rule
    Rt = 1u << 2,        // Rt(), the RT under the rule; the RT+ item texts follow it
    Ptyn = 1u << 3,      // the programme type name
    Pty = 1u << 4,       // the programme type
    Flags = 1u << 5,     // TP, TA, music/speech, decoder identification, AF, EON
    ClockTime = 1u << 6, // a new clock time
    RtPlus = 1u << 7,    // RT+ tags, item running or toggle, the announced group
    Decoding = 1u << 8,  // the RDS lamp came on (it goes out by time: DecodingUntil)
    Received = 1u << 9,  // ReceivedPs() or ReceivedRt()
    All = (1u << 10) - 1,
};
} // namespace RdsChange

class TRdsDecoder {
public:
    using Clock = std::chrono::steady_clock;

    // The RDS lamp stays lit this long after the last group that decoded:
    // about 23 groups at the RDS rate, so a few lost groups do not blink it.
    static constexpr std::chrono::milliseconds kDecodingHold{2000};
    static constexpr quint16 kRtPlusAid = 0x4BD7;

    explicit TRdsDecoder(TDisplayRule rule = TDisplayRule::Whole);

    // Takes one group received at the time now. Returns RdsChange bits.
    unsigned Feed(const TRdsGroup& group, Clock::time_point now);

    // Forgets everything, the station and the lamp too, as at power-on.
    void Reset();

    TDisplayRule DisplayRule() const { return rule_; }
    // Returns the texts that may look different now (Ps, Rt, Ptyn, RtPlus).
    unsigned SetDisplayRule(TDisplayRule rule);

    // The station's PI; none until one is received.
    std::optional<quint16> Pi() const { return pi_; }
    // The programme type 0..31; -1 until received.
    int Pty() const { return pty_; }

    bool TrafficProgramme() const { return tp_; }
    bool TrafficAnnouncement() const { return ta_; }
    bool Music() const { return music_; } // music/speech flag: true for music
    // Decoder identification: bit 0 stereo, bit 1 artificial head, bit 2
    // compressed, bit 3 dynamic PTY; each as last received.
    quint8 DecoderIdentification() const { return di_; }
    bool Stereo() const { return di_ & 1; }
    bool AlternativeFrequencies() const { return af_; }
    bool OtherNetworks() const { return eon_; }

    // The texts as shown under the display rule.
    QString Ps() const { return ps_.Text(rule_); }
    QString Rt() const { return rt_.Text(rule_); }
    QString Ptyn() const { return ptyn_.Text(rule_); }
    // The texts as received so far, whatever the rule.
    QString ReceivedPs() const { return ps_.Text(TDisplayRule::AsReceived); }
    QString ReceivedRt() const { return rt_.Text(TDisplayRule::AsReceived); }
    // The RadioText's A/B flag (true for B) and whether it came in 2B
    // groups; none before a RadioText group.
    std::optional<bool> RtFlag() const { return rtFlag_; }
    bool RtVersionB() const { return rtVersionB_; }

    // The clock time last received, and the time the radio's clock shows at
    // the time now: that time, run on since it arrived.
    std::optional<TRdsClockTime> ClockTime() const { return clock_; }
    std::optional<QDateTime> LocalTimeAt(Clock::time_point now) const;

    struct TRtPlusTag {
        int Start = 0;  // index of its first character in the RT
        int Length = 0; // characters
        friend bool operator==(const TRtPlusTag&, const TRtPlusTag&) = default;
    };
    enum TContentType { ItemTitleType = 1, ItemArtistType = 4 };
    // The group type code (type * 2, version A) that carries RT+ tags, as
    // announced in 3A; none until announced.
    std::optional<int> RtPlusGroupType() const { return rtPlusType_; }
    bool ItemRunning() const { return itemRunning_; }
    bool ItemToggle() const { return itemToggle_; }
    // The last tag received for a content type 1..63 of the current item.
    std::optional<TRtPlusTag> Tag(int contentType) const;
    // The tagged text inside the RT as shown, blanks at either end left
    // out; empty while no item is running or no such tag is known.
    QString ItemText(int contentType) const;
    QString ItemTitle() const { return ItemText(ItemTitleType); }
    QString ItemArtist() const { return ItemText(ItemArtistType); }

    // Whether the RDS lamp is lit at the time now, and until when it stays
    // lit without another group (none when it is out).
    bool Decoding(Clock::time_point now) const;
    std::optional<Clock::time_point> DecodingUntil() const;
    // Groups that decoded since the start or the last Reset.
    quint64 GroupsDecoded() const { return groups_; }

private:
    std::optional<quint16> piOf(const TRdsGroup& group) const;
    unsigned clearStation();
    unsigned shown(int textChanges, unsigned change) const;
    unsigned basicTuning(const TRdsGroup& group);
    unsigned radioText(const TRdsGroup& group);
    unsigned openDataAnnouncement(const TRdsGroup& group);
    unsigned clockTime(const TRdsGroup& group, Clock::time_point now);
    unsigned programmeTypeName(const TRdsGroup& group);
    unsigned radioTextPlus(const TRdsGroup& group);
    unsigned switchingInformation(const TRdsGroup& group);

    TDisplayRule rule_;
    std::optional<quint16> pi_;
    int pty_ = -1;
    bool tp_ = false;
    bool ta_ = false;
    bool music_ = false;
    quint8 di_ = 0;
    bool af_ = false;
    bool eon_ = false;

    TRdsText ps_{4, 2, false};
    TRdsText rt_{16, 4, true};
    std::optional<bool> rtFlag_;
    bool rtVersionB_ = false;
    TRdsText ptyn_{2, 4, false};
    std::optional<bool> ptynFlag_;

    std::optional<TRdsClockTime> clock_;
    Clock::time_point clockArrived_{};

    std::optional<int> rtPlusType_;
    bool itemRunning_ = false;
    bool itemToggle_ = false;
    std::array<std::optional<TRtPlusTag>, 64> tags_{};

    std::optional<Clock::time_point> lastDecoded_;
    quint64 groups_ = 0;
};
