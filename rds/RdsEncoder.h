#pragma once
// An RDS encoder, as a model: told the station's state as an encoder is
// told it (the PS and RadioText that the display's interpreter applies, and
// the commands PI, PTY, TP, TA and MS), it sends groups at the RDS rate,
// 1187.5 bit/s, 104 bits a group: one group every 87.58 ms, about 11.4 a
// second, in the order its TGroupSequence gives. Pure and deterministic: no
// thread, no timer, no clock of its own. The caller steps a clock and takes
// the groups due by then.
//
// Time: Start(t, wallClock) begins the transmission at the steady time t,
// when the wall clock reads wallClock. Group n (0, 1, ...) is sent from
// t + n group times and is due, its last bit sent, at t + (n + 1) group
// times, computed from n each time so that no rounding piles up. The wall
// clock runs on from there with the steady clock and gives the 4A groups
// their date, UTC time and local offset (the wall clock's offset from UTC,
// in half hours, as the group carries it). Without a valid wall clock no
// 4A group is sent.
//
// State at power-on: PI C201 (a placeholder until PI= says otherwise), PTY
// 0, TP 0, TA 0, music, decoder identification "stereo", PS of eight
// blanks, no RadioText.
//
// Group layout (IEC 62106):
//  - Block A: the PI. Block B: group type (4 bits), version A (0), TP, PTY
//    (5 bits), then five bits of the type.
//  - 0A: TA, music/speech, the decoder-identification bit of the segment
//    (segment 0 dynamic PTY d3, 1 compressed d2, 2 artificial head d1, 3
//    stereo d0), the segment address 0..3. Block C: alternative
//    frequencies; this encoder has none and sends E0 CD ("no AF exists",
//    then the filler code), as encoders without an AF list do. Block D:
//    the segment's two characters.
//  - 2A: the text A/B flag, the segment address 0..15; four characters in
//    blocks C and D. The flag toggles with each new text. A text shorter
//    than 64 characters ends with 0x0D, the rest of its last segment
//    filled with blanks, and only the segments up to that one are sent; a
//    text of 64 has no end code and sends all sixteen.
//  - 4A: bits 1..0 of block B and block C the modified Julian day (17 bits)
//    and the UTC hour's high bit; block D the hour's four low bits, the
//    minute, the offset's sign (1 west of Greenwich) and half hours.
//
// Texts: a new PS (padded with blanks to 8 characters, cut after 8) takes
// effect from the next PS group on, and the PS segments go on in their
// turn (0, 1, 2, 3, 0, ...), so a PS that changes faster than its four
// segments go out reaches the radio a segment at a time, as on air. A new
// RadioText (cut after 64) starts at its segment 0 with the flag toggled.
// A text equal to the one being sent changes nothing: no toggle, no
// restart. Characters go into the RDS character set by RdsEncoding.
//
// Order of calls: take the groups due by now (SendDue) before telling the
// encoder something new at now, so that the groups sent before it carry
// what was true then.

#include "rds/EncoderCommand.h"
#include "rds/GroupSequence.h"
#include "rds/RdsGroup.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <array>
#include <chrono>

class TRdsEncoder {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr double kBitRate = 1187.5;
    static constexpr int kBitsPerGroup = 104;
    static constexpr quint16 kDefaultPi = 0xC201;
    static constexpr quint16 kNoAlternativeFrequencies = 0xE0CD;
    static constexpr quint8 kStereo = 0x1; // decoder identification d0

    // The time n groups take on air, to the nanosecond (rounded down).
    static Clock::duration GroupsDuration(quint64 groups);

    explicit TRdsEncoder(TGroupSequence sequence = {});

    // Begins the transmission at the time start, when the wall clock reads
    // wallClock (with its offset from UTC): group 0 of the sequence, PS
    // segment 0. Again: a new start, the station's state kept.
    void Start(Clock::time_point start, const QDateTime& wallClock);
    // The wall clock read again at the time at (a change of the local
    // offset, a clock set right); the groups go on as they were.
    void SetWallClock(Clock::time_point at, const QDateTime& wallClock);

    // The PS or RadioText as the interpreter applied it: the command's
    // value, 8-bit text read as the LED fields read it (without the blank
    // the display puts in front). Returns whether the text changed.
    bool SetPs(QByteArrayView ledText);
    bool SetRt(QByteArrayView ledText);
    // The same from Unicode text.
    bool SetPsText(QStringView text);
    bool SetRtText(QStringView text);
    // A PI, PTY, TP, TA or MS command. Returns whether the state changed.
    bool Apply(const TEncoderCommand& command);

    // Calls onGroup(const TRdsGroup&, Clock::time_point due) for each group
    // due by now (its last bit sent at or before now) that has not been
    // taken yet, oldest first, each with the time it is due. Returns how
    // many. Nothing before Start. A clock that jumps far ahead gets every
    // group in between, as a radio would have received them.
    template <typename OnGroup> int SendDue(Clock::time_point now, OnGroup&& onGroup)
    {
        int count = 0;
        while (started_ && NextDue() <= now) {
            const Clock::time_point due = NextDue();
            const TRdsGroup group = nextGroup();
            onGroup(group, due);
            ++count;
        }
        return count;
    }
    // When the next group is due: the time for a single-shot timer.
    Clock::time_point NextDue() const { return start_ + GroupsDuration(sent_ + 1); }
    // Groups sent since the start.
    quint64 GroupsSent() const { return sent_; }

    // A new order, from the next group on, from the start of its cycle.
    void SetSequence(TGroupSequence sequence);
    const TGroupSequence& Sequence() const { return sequence_; }
    quint16 Pi() const { return pi_; }
    int Pty() const { return pty_; }
    bool TrafficProgramme() const { return tp_; }
    bool TrafficAnnouncement() const { return ta_; }
    bool Music() const { return music_; }
    // The PS as sent: 8 codes of the RDS character set.
    QByteArray PsCodes() const { return QByteArray(reinterpret_cast<const char*>(ps_.data()), 8); }
    // The RadioText as sent, its end code and padding included; empty when
    // none has been set.
    QByteArray RtCodes() const;
    // The RadioText's A/B flag: true for B.
    bool RtFlag() const { return rtFlag_; }
    // The texts as a radio shows them once it has received them whole
    // (TRdsDecoder's Ps() and Rt()): the PS's 8 characters; the RadioText
    // up to its end code without trailing blanks, empty when none is set.
    QString PsText() const;
    QString RtText() const;

private:
    bool setPsCodes(QByteArrayView codes);
    bool setRtCodes(QByteArrayView codes);
    TRdsGroup nextGroup();
    TRdsGroup psGroup();
    TRdsGroup rtGroup();
    TRdsGroup clockTimeGroup(qint64 minute) const;
    quint16 blockB(int type, int low5) const;
    // The wall clock's minutes since 1970-01-01 00:00 UTC at a steady time,
    // rounded down.
    qint64 utcMinuteAt(Clock::time_point t) const;

    TGroupSequence sequence_;

    quint16 pi_ = kDefaultPi;
    int pty_ = 0;
    bool tp_ = false;
    bool ta_ = false;
    bool music_ = true;
    quint8 di_ = kStereo;
    std::array<quint8, 8> ps_;
    std::array<quint8, 64> rt_{};
    int rtLength_ = 0;   // codes of the text as set, without end code or padding
    int rtSegments_ = 0; // segments sent; 0 while no RadioText is set
    bool rtFlag_ = false;

    bool started_ = false;
    Clock::time_point start_{};
    quint64 sent_ = 0;
    size_t slot_ = 0;
    int psSegment_ = 0;
    int rtSegment_ = 0;

    bool wallClockValid_ = false;
    Clock::time_point wallAnchor_{};
    qint64 wallAnchorUtcMs_ = 0;
    int offsetHalfHours_ = 0;
};
