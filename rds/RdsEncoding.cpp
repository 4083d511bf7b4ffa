#include "rds/RdsEncoding.h"

#include "rds/LedText.h"
#include "rds/RdsCharset.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace RdsEncoding {
namespace {

constexpr int kFirstCode = 0x20;
constexpr int kLastCode = 0xFE;

// The basic table turned round, built once from the decoder's table so the
// two can never disagree: codes for the characters below 0x100 by index,
// the rest sorted by character for a binary search.
struct TInverse {
    std::array<quint8, 0x100> Latin{};
    std::vector<std::pair<char16_t, quint8>> Others;

    TInverse()
    {
        // Control characters keep the fallback: no code of the table
        // stands for one.
        Latin.fill(kFallback);
        for (int code = kLastCode; code >= kFirstCode; --code) { // the lowest code wins
            const char16_t c = RdsCharset::ToUnicode(quint8(code)).unicode();
            if (c < 0x100)
                Latin[c] = quint8(code);
            else
                Others.emplace_back(c, quint8(code));
        }
        std::sort(Others.begin(), Others.end());
    }
};

const TInverse& inverse()
{
    static const TInverse table;
    return table;
}

// What an LED field shows for each byte of its text. The font's further
// glyphs (127..150) are found through LedCodeOf, the same rule that draws
// decoded text, so a character sent and decoded comes back to the glyph it
// left from; an umlaut's glyph serves both cases, and the capital is taken.
struct TLedChars {
    std::array<char16_t, 0x100> Of{};

    TLedChars()
    {
        Of.fill(u' ');
        for (int byte = 32; byte <= 126; ++byte)
            Of[size_t(byte)] = char16_t(byte);
        for (int code = 0x80; code <= kLastCode; ++code) {
            const QChar c = RdsCharset::ToUnicode(quint8(code));
            const quint8 glyph = LedCodeOf(c);
            if (glyph < 127)
                continue;
            char16_t& held = Of[glyph];
            if (held == u' ' || (c.isUpper() && !QChar(held).isUpper()))
                held = c.unicode();
        }
        // The Windows-1252 bytes the fields draw with those glyphs.
        Of[196] = u'\u00C4';
        Of[228] = u'\u00E4';
        Of[214] = u'\u00D6';
        Of[246] = u'\u00F6';
        Of[220] = u'\u00DC';
        Of[252] = u'\u00FC';
        Of[223] = u'\u00DF';
        Of[177] = u'\u00B1';
    }
};

const TLedChars& ledChars()
{
    static const TLedChars table;
    return table;
}

} // namespace

quint8 CodeOf(QChar c)
{
    const char16_t u = c.unicode();
    const TInverse& table = inverse();
    if (u < 0x100)
        return table.Latin[u];
    const auto it = std::lower_bound(table.Others.begin(), table.Others.end(), std::pair<char16_t, quint8>(u, 0));
    return it != table.Others.end() && it->first == u ? it->second : kFallback;
}

QByteArray Codes(QStringView text)
{
    QByteArray codes;
    codes.reserve(text.size());
    for (QChar c : text)
        codes.append(char(CodeOf(c)));
    return codes;
}

QChar CharOfLedByte(quint8 byte) { return QChar(ledChars().Of[byte]); }

QByteArray CodesOfLedText(QByteArrayView text)
{
    const qsizetype end = text.indexOf('\0');
    if (end >= 0)
        text = text.first(end);
    QByteArray codes;
    codes.reserve(text.size());
    for (char byte : text)
        codes.append(char(CodeOf(CharOfLedByte(quint8(byte)))));
    return codes;
}

} // namespace RdsEncoding
