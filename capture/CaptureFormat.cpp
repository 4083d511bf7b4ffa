/*
 * Turns a captured line into its one-line text form and reads that text back byte by byte.
 * FormatCaptureLine converts the UTC instant to local time using the stored offset, then writes
 * every field into one preallocated buffer. Reading goes through TCaptureLineParser. Feed passes
 * each byte, or a run of plain bytes, to Take, a state machine that collects the head up to the
 * opening quote, hands it to parseHead, and then unescapes the quoted bytes. Finish turns the
 * final state into the result and resets the parser. ParseCaptureLine is the same machine fed in
 * one piece.
 */
#include "capture/CaptureFormat.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace {
using namespace std::chrono;

constexpr qint64 kMsPerMinute = 60 * 1000;
constexpr qint64 kMsPerDay = 24 * 60 * kMsPerMinute;
// The local times the text can hold: 0000-01-01 to 9999-12-31.
constexpr qint64 kFirstMs = -62167219200000;
// FormatCaptureLine clamps local time to these two bounds, so the year it writes always fits in
// four digits.
constexpr qint64 kLastMs = 253402300799999;

// The time field, digit for digit: 'd' is a digit, '+' a sign.
constexpr char kTimePattern[] = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
// The count leaves out the terminating NUL, giving 29 characters; parseTime matches them one by
// one and parseHead skips them.
constexpr qsizetype kTimeLength = sizeof kTimePattern - 1;

const char kHex[] = "0123456789ABCDEF";

// Writes value in exactly width decimal digits; returns the end.
char* putDigits(char* p, unsigned value, int width)
{
    // Fills from the right, so digits beyond the width are dropped: putDigits(p, 7, 2) writes "07"
    // and putDigits(p, 123, 2) writes "23". Callers keep values within width, as with the clamped
    // year and the offset hours taken modulo 100.
    for (int i = width - 1; i >= 0; --i, value /= 10)
        p[i] = char('0' + value % 10);
    return p + width;
}

int decimalWidth(unsigned value)
{
    // Lets the port be written without leading zeros: 0 gives 1, 45 gives 2, 65535 gives 5.
    int width = 1;
    while (value >= 10) {
        value /= 10;
        ++width;
    }
    return width;
}

// Each input byte becomes one, two or four output bytes; that upper bound of four sizes the buffer
// in FormatCaptureLine.
char* putEscaped(char* p, QByteArrayView data)
{
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 32 && byte <= 126 && c != '\\' && c != '"') {
            *p++ = c;
            continue;
        }
        *p++ = '\\';
        switch (byte) {
        case '\\': *p++ = '\\'; break;
        case '"': *p++ = '"'; break;
        case '\t': *p++ = 't'; break;
        case '\n': *p++ = 'n'; break;
        case '\r': *p++ = 'r'; break;
        // Any other byte below 32 or from 127 up becomes \xHH in upper case: 0x1B gives \x1B and
        // 0xE9 gives \xE9.
        default:
            *p++ = 'x';
            *p++ = kHex[byte >> 4];
            *p++ = kHex[byte & 15];
        }
    }
    return p;
}

// Accepts lower case as well as the upper case putEscaped writes; -1 makes the \x escape fail.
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

// Does no checking of its own; it is only called on positions parseTime has already matched to
// digits.
int number(QByteArrayView text, qsizetype at, qsizetype digits)
{
    int value = 0;
    for (qsizetype i = at; i < at + digits; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Names a byte for an error message. Printable characters other than blank appear in quotes;
// anything else, blank included, appears as two upper-case hex digits, so a CR shows as "byte
// 0x0D".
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
        // Every position is checked against the pattern before any number is read, so number()
        // only ever sees digits.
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
    // date.ok() refuses days the month lacks, such as 2026-02-30; a second of 60 is refused as
    // well.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59 || offsetHours > 23 || offsetMinutes > 59) {
        error = QStringLiteral("no such time: %1").arg(QLatin1String(text.first(kTimeLength)));
        return false;
    }
    // The offset is in minutes east of UTC; "-00:00" reads as 0, the same as "+00:00".
    const int offset = (text[23] == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes);
    // First computes local time as if it were UTC: days since 1970 times a day, plus the time of
    // day. Subtracting the offset then gives the instant. For example,
    // 1970-01-01T01:00:00.000+01:00 gives localMs 3600000 and offset 60, so EpochMs is 0.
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
    // Takes at most five digits. The text is no port at all if a sixth digit follows, if there is
    // no digit, or if the value exceeds 65535 (as in COM65536). Leading zeros pass: COM045 reads
    // as 45 with length 6.
    while (end < text.size() && end < 3 + 5 && text[end] >= '0' && text[end] <= '9')
        value = value * 10 + (text[end++] - '0');
    if (end == 3 || value > 65535 || (end < text.size() && text[end] >= '0' && text[end] <= '9'))
        return 0;
    port = quint16(value);
    return end;
}

// The time and the port fit well within this; a text without its opening
// quote by then is malformed whatever follows.
constexpr qsizetype kHeadLimit = 64;

// Reads the time, the port and the opening quote at the start of text;
// returns where the line's bytes begin, or -1 with the reason.
qsizetype parseHead(QByteArrayView text, TCapturedLine& line, QString& error)
{
    if (!parseTime(text, line.Time, error))
        return -1;
    const QByteArrayView rest = text.sliced(kTimeLength);
    const qsizetype portLength = rest.startsWith(' ') ? parsePort(rest.sliced(1), line.Port) : 0;
    // The size test comes first, so rest[1 + portLength] is never read past the end. A missing
    // blank, a missing port or a missing second blank all give this one message.
    if (portLength == 0 || rest.size() < 1 + portLength + 1 || rest[1 + portLength] != ' ') {
        error = QStringLiteral("the time must be followed by one blank and a port such as COM45");
        return -1;
    }
    // Index of the quote in the whole text. With COM45 it is 29 + 1 + 5 + 1 = 36, and the line's
    // bytes start at 37.
    const qsizetype quote = kTimeLength + 1 + portLength + 1;
    if (quote == text.size() || text[quote] != '"') {
        error = QStringLiteral("the line's bytes must follow in double quotes");
        return -1;
    }
    return quote + 1;
}

// Uses the same test as putEscaped's pass-through: only these bytes may appear unescaped inside
// the quotes.
bool isPlain(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 32 && byte <= 126 && c != '\\' && c != '"';
}
} // namespace

QByteArray FormatCaptureLine(const TCapturedLine& line)
{
    const int offset = line.Time.OffsetMinutes;
    const unsigned offsetAbs = unsigned(std::abs(offset));
    // An instant outside the years 0000 to 9999 is written as the nearest bound.
    const qint64 localMs = std::clamp(line.Time.EpochMs + offset * kMsPerMinute, kFirstMs, kLastMs);
    const sys_time<milliseconds> local{milliseconds(localMs)};
    // Uses floor rather than truncation, so times before 1970 land on the right day and the
    // remainder given to hh_mm_ss is never negative.
    const sys_days date = floor<days>(local);
    const year_month_day ymd{date};
    const hh_mm_ss<milliseconds> clock{local - date};
    // Time, port, quotes and LF take at most 42 bytes; each data byte at
    // most 4. Written in place and cut to length, as this runs per line.
    QByteArray out(48 + 4 * line.Data.size(), Qt::Uninitialized);
    char* p = out.data();
    p = putDigits(p, unsigned(int(ymd.year())), 4);
    *p++ = '-';
    p = putDigits(p, unsigned(ymd.month()), 2);
    *p++ = '-';
    p = putDigits(p, unsigned(ymd.day()), 2);
    *p++ = 'T';
    p = putDigits(p, unsigned(clock.hours().count()), 2);
    *p++ = ':';
    p = putDigits(p, unsigned(clock.minutes().count()), 2);
    *p++ = ':';
    p = putDigits(p, unsigned(clock.seconds().count()), 2);
    *p++ = '.';
    p = putDigits(p, unsigned(clock.subseconds().count()), 3);
    *p++ = offset < 0 ? '-' : '+';
    // Hours are taken modulo 100 so they never need a third digit, and minutes are the remainder:
    // an offset of -90 gives "-01:30".
    p = putDigits(p, offsetAbs / 60 % 100, 2);
    *p++ = ':';
    p = putDigits(p, offsetAbs % 60, 2);
    const char port[] = " COM";
    p = std::copy(port, port + 4, p);
    p = putDigits(p, line.Port, decimalWidth(line.Port));
    *p++ = ' ';
    *p++ = '"';
    p = putEscaped(p, line.Data);
    *p++ = '"';
    *p++ = '\n';
    // Cuts the buffer to the bytes actually written; the rest of the allocation was never
    // initialized.
    out.truncate(p - out.constData());
    return out;
}

TCaptureParse ParseCaptureLine(QByteArrayView text)
{
    TCaptureLineParser parser;
    parser.Feed(text);
    return parser.Finish();
}

// Returns false so callers can return Fail(...) directly. Once the state is Failed, Feed stops and
// Take refuses every byte, so the first error is the one kept.
bool TCaptureLineParser::Fail(QString error)
{
    state_ = TState::Failed;
    result_.Error = std::move(error);
    return false;
}

// The opening quote has come: the time and the port are read.
bool TCaptureLineParser::TakeHead()
{
    QString error;
    // head_ ends at the opening quote, or holds kHeadLimit bytes with no quote, which parseHead
    // then refuses.
    if (parseHead(head_, result_.Line, error) < 0)
        return Fail(std::move(error));
    state_ = TState::Data;
    return true;
}

bool TCaptureLineParser::Feed(QByteArrayView piece)
{
    for (qsizetype i = 0; i < piece.size() && state_ != TState::Failed; ++i) {
        // A CR ends the text only as its last byte; more came after it.
        if (std::exchange(carriageReturn_, false) && !Take('\r'))
            break;
        const char c = piece[i];
        // A CR is held back only in the quotes or after them. If any byte follows, in this piece
        // or a later one, the held CR is taken as an ordinary byte and fails: it is not plain in
        // Data, it is an unknown escape in Escape, and it is text after the quote in Closed.
        if (c == '\r' && (state_ == TState::Data || state_ == TState::Escape || state_ == TState::Closed)) {
            carriageReturn_ = true;
        } else if (state_ == TState::Data && isPlain(c)) {
            // The common case: a run of plain bytes at once.
            qsizetype end = i + 1;
            while (end < piece.size() && isPlain(piece[end]))
                ++end;
            result_.Line.Data += piece.sliced(i, end - i);
            // The loop's ++i then steps past the run.
            i = end - 1;
        } else {
            Take(c);
        }
    }
    return state_ != TState::Failed;
}

bool TCaptureLineParser::Take(char c)
{
    switch (state_) {
    case TState::Head:
        head_ += c;
        // Collection stops at the quote or at kHeadLimit bytes, so a line with no quote holds at
        // most 64 bytes before it is refused.
        if (c == '"' || head_.size() >= kHeadLimit)
            return TakeHead();
        return true;
    case TState::Data:
        if (c == '"')
            state_ = TState::Closed;
        else if (c == '\\')
            state_ = TState::Escape;
        else if (isPlain(c))
            result_.Line.Data += c;
        else
            return Fail(QStringLiteral("%1 in the quotes must be written as an escape").arg(shown(c)));
        return true;
    case TState::Escape:
        // The state returns to Data first, so each one-character escape needs no state change of
        // its own; only \x switches to Hex.
        state_ = TState::Data;
        switch (c) {
        case '\\': result_.Line.Data += '\\'; return true;
        case '"': result_.Line.Data += '"'; return true;
        case 't': result_.Line.Data += '\t'; return true;
        case 'n': result_.Line.Data += '\n'; return true;
        case 'r': result_.Line.Data += '\r'; return true;
        case 'x':
            state_ = TState::Hex;
            hexDigits_ = hexValue_ = 0;
            return true;
        default: return Fail(QStringLiteral("unknown escape: backslash and %1").arg(shown(c)));
        }
    case TState::Hex: {
        const int digit = hexValue(c);
        if (digit < 0)
            return Fail(QStringLiteral("\\x must be followed by two hex digits"));
        // Two digits build one byte: \x1B gives 1 * 16 + 11 = 27.
        hexValue_ = hexValue_ * 16 + digit;
        if (++hexDigits_ == 2) {
            result_.Line.Data += char(hexValue_);
            state_ = TState::Data;
        }
        return true;
    }
    case TState::Closed: return Fail(QStringLiteral("text after the closing quote"));
    case TState::Failed: return false;
    }
    return false;
}

TCaptureParse TCaptureLineParser::Finish()
{
    switch (state_) {
    case TState::Head: {
        // No opening quote: what is wrong lies in the head. A CR at its end
        // is the end of the text.
        QByteArrayView text = head_;
        if (text.endsWith('\r'))
            text.chop(1);
        QString error;
        // head_ here holds no quote, since a quote would have left Head, and fewer than kHeadLimit
        // bytes. So parseHead always fails and supplies the reason, such as a bad time or the
        // missing quote.
        if (parseHead(text, result_.Line, error) < 0)
            Fail(std::move(error));
        break;
    }
    case TState::Data:
    case TState::Escape: Fail(QStringLiteral("the closing double quote is missing")); break;
    case TState::Hex: Fail(QStringLiteral("\\x must be followed by two hex digits")); break;
    // Only a closed quote yields Ok.
    case TState::Closed: result_.Ok = true; break;
    case TState::Failed: break;
    }
    TCaptureParse result = std::move(result_);
    *this = TCaptureLineParser();
    return result;
}

// A lone CR is an empty text line saved with CRLF line endings.
bool IsCaptureComment(QByteArrayView text) { return text.isEmpty() || text == "\r" || text.startsWith('#'); }
