#pragma once
// Number and date texts in the user's conventions, as the About dialog, the
// system-information lines and the printouts show them.

#include <QString>

class QDateTime;

// A whole number with its digits grouped in threes by the user's thousands
// separator ("16,777,216"); halves round away from zero.
QString FormatGrouped(double value);
QString FormatGrouped(long double value);
QString FormatGrouped(qint64 value);
QString FormatGrouped(quint64 value);

// At most two decimals, trailing zeros and a bare decimal separator dropped,
// no digit before the separator below 1 (0.5 -> ".5", 3.003 -> "3"), the
// user's decimal separator; zero gives an empty text.
QString FormatUpToTwoDecimals(double value);

// The user's short date, a blank and the long time; the time is left out
// when the moment is exactly midnight.
QString DateTimeToStr(const QDateTime& moment);
