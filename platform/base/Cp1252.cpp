/*
 * Converts between Windows-1252 bytes and Unicode at one character per byte, so each conversion
 * sizes its output to the input's length and fills it in place. Only bytes 0x80..0x9F need the
 * table.
 */
#include "platform/base/Cp1252.h"

#include <optional>

namespace {
// 0x80..0x9F; the rest of the set is identical to Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QChar Cp1252::ToChar(unsigned char byte)
{
    // Byte 0x85, for example, reads kHigh[5]; every byte outside 0x80..0x9F is its own code point.
    return byte >= 0x80 && byte < 0xA0 ? QChar(kHigh[byte - 0x80]) : QChar(byte);
}

QString Cp1252::ToUnicode(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char b : bytes)
        *out++ = ToChar(uchar(b));
    return text;
}

namespace {
// The byte of a character, or nothing when the set lacks it.
std::optional<char> byteOf(QChar c)
{
    const char16_t u = c.unicode();
    // Code points below 0x80 and from 0xA0 to 0xFF are their own byte; any other is sought in the
    // 32 table entries, and a match at index i gives byte 0x80 + i.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u)
            return char(0x80 + i);
    return std::nullopt;
}
} // namespace

bool Cp1252::Contains(QChar c) { return byteOf(c).has_value(); }

QByteArray Cp1252::FromUnicode(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    for (QChar c : text)
        *out++ = byteOf(c).value_or('?');
    return bytes;
}
