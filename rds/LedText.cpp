#include "rds/LedText.h"

#include <iterator>

namespace {

// The glyphs of the LED font beyond ASCII, by code from 127 on.
constexpr char16_t kExtraGlyphs[] = {
    u'\u20AC', // 127 euro sign
    u'\u00E1', // 128 a acute
    u'\u00E0', // 129 a grave
    u'\u00E2', // 130 a circumflex
    u'\u00E9', // 131 e acute
    u'\u00E8', // 132 e grave
    u'\u00EA', // 133 e circumflex
    u'\u00E7', // 134 c cedilla
    u'\u00C4', // 135 A umlaut
    u'\u00ED', // 136 i acute
    u'\u00DC', // 137 U umlaut
    u'\u00F3', // 138 o acute
    u'\u00F2', // 139 o grave
    u'\u00D6', // 140 O umlaut
    u'\u00F4', // 141 o circumflex
    u'\u00FA', // 142 u acute
    u'\u00F9', // 143 u grave
    u'\u00FB', // 144 u circumflex
    u'\u00F1', // 145 n tilde
    u'\u00A3', // 146 pound sign
    u'\u00B0', // 147 degree sign
    u'\u00B5', // 148 micro sign
    u'\u00DF', // 149 sharp s
    u'\u00B1', // 150 plus-minus
};
constexpr int kFirstExtra = 127;
constexpr quint8 kBlank = 32;

} // namespace

quint8 LedCodeOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 32 && u <= 126)
        return quint8(u);
    switch (u) {
    case u'\u00E4': return 135; // a umlaut shares the glyph of A umlaut
    case u'\u00FC': return 137;
    case u'\u00F6': return 140;
    default: break;
    }
    for (int i = 0; i < int(std::size(kExtraGlyphs)); ++i)
        if (kExtraGlyphs[i] == u)
            return quint8(kFirstExtra + i);
    return kBlank;
}

QByteArray LedText(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(char(LedCodeOf(c)));
    return bytes;
}
