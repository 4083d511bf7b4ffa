#pragma once
// Clock time and date from a 4A group: the modified Julian day, the UTC hour
// and minute, and the local time offset in half hours with its sign, as the
// standard's clock-time group lays them out (the day across blocks B and
// C, the hour across C and D, minute and offset in D).

#include "rds/RdsGroup.h"

#include <QDateTime>

#include <optional>

struct TRdsClockTime {
    QDateTime Utc;         // the minute the group was sent for, in UTC
    int OffsetMinutes = 0; // local time minus UTC, a multiple of 30

    // The time a radio shows: Utc moved by the offset.
    QDateTime Local() const { return Utc.toOffsetFromUtc(OffsetMinutes * 60); }

    friend bool operator==(const TRdsClockTime&, const TRdsClockTime&) = default;
};

// The clock time a 4A group carries, when its blocks B, C and D were
// received and hold a time that can be: hour 0..23, minute 0..59, a day
// from 1900-03-01 to 2100-02-28 (where the standard's date conversion
// holds).
std::optional<TRdsClockTime> DecodeClockTime(const TRdsGroup& group);
