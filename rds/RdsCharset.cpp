#include "rds/RdsCharset.h"

#include <array>

namespace RdsCharset {
namespace {

// One column of the code table per row: codes 0xN0..0xNF for N = 2..F.
// Column 7 ends with no character (0x7F), column F likewise (0xFF). The g
// with breve (0x9D, 0xA4) belongs with the Turkish letters of the table
// (0x8C, 0x9C, 0x9E, 0xB5).
constexpr char16_t kColumns[14][17] = {
    u"\u0020!\"#\u00A4%&'()*+,-./",
    u"0123456789:;<=>?",
    u"@ABCDEFGHIJKLMNO",
    u"PQRSTUVWXYZ[\\]\u2015_",
    u"\u2016abcdefghijklmno",
    u"pqrstuvwxyz{|}\u00AF ",
    u"\u00E1\u00E0\u00E9\u00E8\u00ED\u00EC\u00F3\u00F2\u00FA\u00F9\u00D1\u00C7\u015E\u00DF\u00A1\u0132",
    u"\u00E2\u00E4\u00EA\u00EB\u00EE\u00EF\u00F4\u00F6\u00FB\u00FC\u00F1\u00E7\u015F\u011F\u0131\u0133",
    u"\u00AA\u03B1\u00A9\u2030\u011E\u011B\u0148\u0151\u03C0\u20AC\u00A3$\u2190\u2191\u2192\u2193",
    u"\u00BA\u00B9\u00B2\u00B3\u00B1\u0130\u0144\u0171\u00B5\u00BF\u00F7\u00B0\u00BC\u00BD\u00BE\u00A7",
    u"\u00C1\u00C0\u00C9\u00C8\u00CD\u00CC\u00D3\u00D2\u00DA\u00D9\u0158\u010C\u0160\u017D\u00D0\u013F",
    u"\u00C2\u00C4\u00CA\u00CB\u00CE\u00CF\u00D4\u00D6\u00DB\u00DC\u0159\u010D\u0161\u017E\u0111\u0140",
    u"\u00C3\u00C5\u00C6\u0152\u0177\u00DD\u00D5\u00D8\u00DE\u014A\u0154\u0106\u015A\u0179\u0166\u00F0",
    u"\u00E3\u00E5\u00E6\u0153\u0175\u00FD\u00F5\u00F8\u00FE\u014B\u0155\u0107\u015B\u017A\u0167 ",
};

constexpr bool columnsAreFull()
{
    for (const auto& column : kColumns)
        for (int row = 0; row < 16; ++row)
            if (column[row] == 0)
                return false;
    return true;
}
static_assert(columnsAreFull(), "every column of the code table holds 16 characters");

constexpr std::array<char16_t, 256> kTable = [] {
    std::array<char16_t, 256> table{};
    for (int code = 0; code < 256; ++code)
        table[size_t(code)] = code < 0x20 ? u' ' : kColumns[(code >> 4) - 2][code & 0xF];
    return table;
}();

} // namespace

QChar ToUnicode(quint8 code) { return QChar(kTable[code]); }

} // namespace RdsCharset
