#pragma once
// The order in which an encoder sends its groups: a cycle of group types,
// sent over and over, and the clock time at the start of each minute.
//
//  - 0A: the next segment of the PS (with TA, music/speech and a
//    decoder-identification bit).
//  - 2A: the next segment of the RadioText. While no RadioText has been set
//    a 2A place sends a 0A group, as encoders fill an unused place.
//  - 4A: not a place in the cycle. When it is on, the group whose last bit
//    goes out at or just after a minute's start (within one group, 88 ms;
//    the standard asks for 0.1 s) is a 4A with that minute's date and time,
//    and the cycle goes on after it where it stood.
//
// The text form lists the types, separated by blanks or commas, in either
// case, as encoders' sequence commands do (DEVA's SQC=0A,2A,10A): "0A 2A
// 4A" is the default, 0A and 2A taking turns with the clock time each
// minute; "0A 0A 2A" gives the PS twice the share; leaving out "4A" sends
// no clock time. Up to kMaxCycle places, at least one of them 0A: a station
// sends its name.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

enum class TGroupSlot { Ps, Rt };

struct TGroupSequence {
    static constexpr int kMaxCycle = 64;

    std::vector<TGroupSlot> Cycle{TGroupSlot::Ps, TGroupSlot::Rt};
    bool ClockTime = true;

    friend bool operator==(const TGroupSequence&, const TGroupSequence&) = default;
};

// The sequence a text names; none for a text without 0A, a type other than
// 0A, 2A and 4A, or more than kMaxCycle places.
std::optional<TGroupSequence> ReadGroupSequence(QStringView text);

// The text form, "0A 2A 4A"; ReadGroupSequence reads it back.
QString GroupSequenceText(const TGroupSequence& sequence);
