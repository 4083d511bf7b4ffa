#include "capture/CaptureFormat.h"

#include <chrono>
#include <cstdio>

namespace {
using namespace std::chrono;

constexpr qint64 kMsPerMinute = 60 * 1000;
constexpr qint64 kMsPerDay = 24 * 60 * kMsPerMinute;

// The time field, digit for digit: 'd' is a digit, '+' a sign.
constexpr char kTimePattern[] = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
constexpr qsizetype kTimeLength = sizeof kTimePattern - 1;

const char kHex[] = "0123456789ABCDEF";

void appendEscaped(QByteArray& out, QByteArrayView data)
{
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 32 || byte > 126) {
                const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
                out.append(escape, 4);
            } else {
                out += c;
            }
        }
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int number(QByteArrayView text, qsizetype at, qsizetype digits)
{
    int value = 0;
    for (qsizetype i = at; i < at + digits; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

QString shown(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte > 32 && byte < 127
        ? QStringLiteral("'%1'").arg(QLatin1Char(c))
        : QStringLiteral("byte 0x%1").arg(QString::number(byte, 16).toUpper().rightJustified(2, u'0'));
}

// Reads the time field at the start of text; false with a reason if it is
// not one.
bool parseTime(QByteArrayView text, TCaptureTime& time, QString& error)
{
    const QString form = QStringLiteral("the time is not of the form 2026-12-13T14:03:07.123+01:00");
    if (text.size() < kTimeLength) {
        error = form;
        return false;
    }
    for (qsizetype i = 0; i < kTimeLength; ++i) {
        const char want = kTimePattern[i], got = text[i];
        const bool fits = want == 'd' ? got >= '0' && got <= '9' : want == '+' ? got == '+' || got == '-' : got == want;
        if (!fits) {
            error = form;
            return false;
        }
    }
    const year_month_day date{year(number(text, 0, 4)), month(unsigned(number(text, 5, 2))),
                              day(unsigned(number(text, 8, 2)))};
    const int hour = number(text, 11, 2), minute = number(text, 14, 2), second = number(text, 17, 2);
    const int offsetHours = number(text, 24, 2), offsetMinutes = number(text, 27, 2);
    if (!date.ok() || hour > 23 || minute > 59 || second > 59 || offsetHours > 23 || offsetMinutes > 59) {
        error = QStringLiteral("no such time: %1").arg(QLatin1String(text.first(kTimeLength)));
        return false;
    }
    const int offset = (text[23] == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes);
    const qint64 localMs = qint64(sys_days(date).time_since_epoch().count()) * kMsPerDay +
        ((hour * 60 + minute) * 60 + second) * 1000 + number(text, 20, 3);
    time = {localMs - offset * kMsPerMinute, offset};
    return true;
}

// Reads "COMn" at the start of text, n from 0 to 65535; returns its length, 0 if it is not one.
qsizetype parsePort(QByteArrayView text, quint16& port)
{
    if (!text.startsWith("COM"))
        return 0;
    qsizetype end = 3;
    qint64 value = 0;
    while (end < text.size() && end < 3 + 5 && text[end] >= '0' && text[end] <= '9')
        value = value * 10 + (text[end++] - '0');
    if (end == 3 || value > 65535 || (end < text.size() && text[end] >= '0' && text[end] <= '9'))
        return 0;
    port = quint16(value);
    return end;
}

// Reads the quoted bytes that make up the rest of text.
bool parseData(QByteArrayView text, QByteArray& data, QString& error)
{
    if (text.isEmpty() || text[0] != '"') {
        error = QStringLiteral("the line's bytes must follow in double quotes");
        return false;
    }
    data.reserve(text.size());
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            if (i + 1 == text.size())
                return true;
            error = QStringLiteral("text after the closing quote");
            return false;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126) {
            error = QStringLiteral("%1 in the quotes must be written as an escape").arg(shown(c));
            return false;
        }
        if (c != '\\') {
            data += c;
            continue;
        }
        if (++i == text.size())
            break;
        switch (text[i]) {
        case '\\': data += '\\'; break;
        case '"': data += '"'; break;
        case 't': data += '\t'; break;
        case 'n': data += '\n'; break;
        case 'r': data += '\r'; break;
        case 'x': {
            const int high = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                error = QStringLiteral("\\x must be followed by two hex digits");
                return false;
            }
            data += char(high * 16 + low);
            i += 2;
            break;
        }
        default: error = QStringLiteral("unknown escape: backslash and %1").arg(shown(text[i])); return false;
        }
    }
    error = QStringLiteral("the closing double quote is missing");
    return false;
}
} // namespace

QByteArray FormatCaptureLine(const TCapturedLine& line)
{
    const int offset = line.Time.OffsetMinutes;
    const sys_time<milliseconds> local{milliseconds(line.Time.EpochMs + offset * kMsPerMinute)};
    const sys_days date = floor<days>(local);
    const year_month_day ymd{date};
    const hh_mm_ss<milliseconds> clock{local - date};
    char head[64];
    const int length =
        std::snprintf(head, sizeof head, "%04d-%02u-%02uT%02d:%02d:%02d.%03d%c%02d:%02d COM%u \"", int(ymd.year()),
                      unsigned(ymd.month()), unsigned(ymd.day()), int(clock.hours().count()),
                      int(clock.minutes().count()), int(clock.seconds().count()), int(clock.subseconds().count()),
                      offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60, unsigned(line.Port));
    QByteArray out;
    // Room for the worst case, every byte escaped, so the append never grows.
    out.reserve(length + 4 * line.Data.size() + 2);
    out.append(head, length);
    appendEscaped(out, line.Data);
    out += "\"\n";
    return out;
}

TCaptureParse ParseCaptureLine(QByteArrayView text)
{
    TCaptureParse result;
    if (text.endsWith('\r'))
        text.chop(1);
    if (!parseTime(text, result.Line.Time, result.Error))
        return result;
    text = text.sliced(kTimeLength);
    const qsizetype portLength = text.startsWith(' ') ? parsePort(text.sliced(1), result.Line.Port) : 0;
    if (portLength == 0 || text.size() < 1 + portLength + 1 || text[1 + portLength] != ' ') {
        result.Error = QStringLiteral("the time must be followed by one blank and a port such as COM45");
        return result;
    }
    if (!parseData(text.sliced(1 + portLength + 1), result.Line.Data, result.Error))
        return result;
    result.Ok = true;
    return result;
}

bool IsCaptureComment(QByteArrayView text) { return text.isEmpty() || text == "\r" || text.startsWith('#'); }
