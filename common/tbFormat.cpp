/*
 * Builds number and date texts in the system locale's conventions. Every FormatGrouped overload
 * ends in the unsigned one, which groups a plain digit string; the sign is added afterwards. The
 * decimal and date formatters first build a locale-free text, then put in the locale's separator,
 * sign and formats.
 */
#include "common/tbFormat.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {
// Inserts the separator every three digits, counting from the right: "16777216" gets one at index
// 5 and then at index 2, giving "16,777,216". Working from the right leaves the earlier positions
// in place. The digits must carry no sign, and a locale without a group separator gets a comma.
QString groupDigits(QString digits)
{
    QString sep = QLocale::system().groupSeparator();
    if (sep.isEmpty())
        sep = QStringLiteral(",");
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, sep);
    return digits;
}

// The long time format without its time-zone field: the clock is what the
// reader wants, and the zone name would vary between machines.
QString longTimeFormat()
{
    QString f = QLocale::system().timeFormat(QLocale::LongFormat);
    // Drops a run of t letters (Qt's time-zone field) together with the blanks around it, so
    // "h:mm:ss AP t" trims to "h:mm:ss AP"; being static, the pattern is compiled once.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    f.replace(zone, QStringLiteral(" "));
    return f.trimmed();
}
} // namespace

QString FormatGrouped(quint64 value) { return groupDigits(QString::number(value)); }

QString FormatGrouped(qint64 value)
{
    if (value < 0)
        return QLocale::system().negativeSign() + FormatGrouped(quint64(0) - quint64(value));
    return FormatGrouped(quint64(value));
}

QString FormatGrouped(long double value)
{
    const long double r = std::round(value); // halves away from zero
    // Below 9.2e18 the rounded value fits a qint64 (whose maximum is about 9.22e18); larger
    // magnitudes are printed through double with no fraction digits.
    if (std::fabs(r) < 9.2e18L)
        return FormatGrouped(qint64(r));
    QString digits = QString::number(double(std::fabs(r)), 'f', 0);
    return (r < 0 ? QLocale::system().negativeSign() : QString()) + groupDigits(digits);
}

QString FormatGrouped(double value) { return FormatGrouped(static_cast<long double>(value)); }

QString FormatUpToTwoDecimals(double value)
{
    // Rounds the magnitude to two decimals first, then strips: 3.003 gives "3.00", "3.", "3", and
    // 0.5 gives "0.50", "0.5", ".5". Zero, and any value that rounds to zero, ends empty and gets
    // no sign.
    QString s = QString::number(std::fabs(value), 'f', 2);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    if (s.startsWith(u'0'))
        s.remove(0, 1);
    if (s.isEmpty())
        return s;
    s.replace(u'.', QLocale::system().decimalPoint());
    return (value < 0 ? QLocale::system().negativeSign() : QString()) + s;
}

QString DateTimeToStr(const QDateTime& moment)
{
    const QLocale locale = QLocale::system();
    QString text = locale.toString(moment.date(), QLocale::ShortFormat);
    // A moment at exactly 00:00:00.000 shows the date alone.
    if (moment.time() != QTime(0, 0))
        text += u' ' + locale.toString(moment.time(), longTimeFormat());
    return text;
}
