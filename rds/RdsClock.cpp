/*
 * Unpacks a 4A group's clock fields from blocks B, C and D into a UTC QDateTime and a signed
 * offset in minutes. It rejects a group that is missing a block, is not type 4 version A, or holds
 * an impossible time.
 */
#include "rds/RdsClock.h"

namespace {

constexpr qint64 kJulianDayOfMjd0 = 2400001; // 1858-11-17
constexpr int kFirstMjd = 15079;             // 1900-03-01
constexpr int kLastMjd = 88127;              // 2100-02-28

} // namespace

std::optional<TRdsClockTime> DecodeClockTime(const TRdsGroup& group)
{
    if (!group.Has(TRdsGroup::B) || !group.Has(TRdsGroup::C) || !group.Has(TRdsGroup::D))
        return std::nullopt;
    if (group.Type() != 4 || group.VersionB())
        return std::nullopt;
    const quint16 b = group.Block(TRdsGroup::B);
    const quint16 c = group.Block(TRdsGroup::C);
    const quint16 d = group.Block(TRdsGroup::D);
    // The day number is 17 bits: two from the bottom of B and fifteen from the top of C.
    const int mjd = ((b & 0x3) << 15) | (c >> 1);
    const int hour = ((c & 0x1) << 4) | (d >> 12);
    const int minute = (d >> 6) & 0x3F;
    const int halfHours = d & 0x1F;
    const bool west = d & 0x20;
    if (mjd < kFirstMjd || mjd > kLastMjd || hour > 23 || minute > 59)
        return std::nullopt;
    // MJD 0 is Julian day 2400001, so MJD 15079 becomes Julian day 2415080.
    const QDate day = QDate::fromJulianDay(kJulianDayOfMjd0 + mjd);
    return TRdsClockTime{QDateTime(day, QTime(hour, minute), Qt::UTC), (west ? -30 : 30) * halfHours};
}
