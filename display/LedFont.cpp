/*
 * Parses the text glyph table compiled into the program into 126 seven-row bitmaps, then draws
 * each font as a strip image of cells. Glyphs parses the table once, on first use, and throws if
 * the table is malformed. Strip draws the regular and bold strips once from that table, so the
 * first call to either function can raise that error. RenderStrip also accepts any table that
 * ParseGlyphTable returns.
 */
#include "display/LedFont.h"

#include "platform/base/Errors.h"

#include <QList>

namespace LedFont {
namespace {

const char kEmbeddedTable[] =
#include "display/LedGlyphTable.inc"
    ;

// Dots sit on a 2-pixel grid, centred across the 11-pixel cell width and
// filling its 13-pixel height.
constexpr int kDotLeft = 1;
// Seven rows at pitch 2 cover pixels 0..12, the whole 13-pixel height; five columns from kDotLeft
// sit at x 1, 3, 5, 7 and 9 of the 11.
constexpr int kDotPitch = 2;

bool isGlyphRow(QByteArrayView row)
{
    if (row.size() != DotColumns)
        return false;
    for (char c : row)
        if (c != '#' && c != '.')
            return false;
    return true;
}

// The first character becomes bit 4, so "#...#" gives binary 10001, which is 17.
std::uint8_t rowBits(QByteArrayView row)
{
    std::uint8_t bits = 0;
    for (char c : row)
        bits = std::uint8_t((bits << 1) | (c == '#' ? 1 : 0));
    return bits;
}

// The code of a header line ("065 A"), or -1 when the line is no header.
int headerCode(QByteArrayView line)
{
    // Only the three leading digits and an optional blank after them are checked: "065 A" gives
    // 65, while "0650" is no header.
    if (line.size() < 3)
        return -1;
    for (int i = 0; i < 3; ++i)
        if (line[i] < '0' || line[i] > '9')
            return -1;
    if (line.size() > 3 && line[3] != ' ')
        return -1;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// Always returns nothing, so each check can return its result directly; the message is written
// only when the caller passed somewhere to put it.
std::optional<GlyphTable> fail(QString* error, int lineNo, const QString& why)
{
    if (error)
        *error = QStringLiteral("line %1: %2").arg(lineNo).arg(why);
    return std::nullopt;
}

} // namespace

std::optional<GlyphTable> ParseGlyphTable(QByteArrayView text, QString* error)
{
    GlyphTable table{};
    std::array<bool, GlyphCount> seen{};
    int current = -1; // glyph index being filled
    int rowsRead = 0;
    int lineNo = 0;
    // Wraps the bytes without copying them; trimming each piece also drops a trailing CR, so CRLF
    // text parses too.
    for (QByteArrayView line : QByteArray::fromRawData(text.data(), text.size()).split('\n')) {
        ++lineNo;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (const int code = headerCode(line); code >= 0) {
            // A new header closes the previous glyph, which must have exactly seven rows.
            if (current >= 0 && rowsRead != DotRows)
                return fail(error, lineNo,
                            QStringLiteral("glyph %1 has %2 rows, not 7").arg(current + FirstCode).arg(rowsRead));
            if (code < FirstCode || code > LastCode)
                return fail(error, lineNo, QStringLiteral("code %1 is outside 32..157").arg(code));
            if (seen[code - FirstCode])
                return fail(error, lineNo, QStringLiteral("code %1 is given twice").arg(code));
            current = code - FirstCode;
            seen[current] = true;
            rowsRead = 0;
            continue;
        }
        if (!isGlyphRow(line))
            return fail(error, lineNo, QStringLiteral("expected five '#' or '.' dots"));
        // Rejects a dot row before the first header and an eighth row of a glyph.
        if (current < 0 || rowsRead == DotRows)
            return fail(error, lineNo, QStringLiteral("dot row outside a glyph"));
        table[current][rowsRead++] = rowBits(line);
    }
    // The last glyph has no header after it to close it, so it is checked here.
    if (current >= 0 && rowsRead != DotRows)
        return fail(error, lineNo,
                    QStringLiteral("glyph %1 has %2 rows, not 7").arg(current + FirstCode).arg(rowsRead));
    // A missing code is reported against the final line number.
    for (int i = 0; i < GlyphCount; ++i)
        if (!seen[i])
            return fail(error, lineNo, QStringLiteral("code %1 is missing").arg(i + FirstCode));
    return table;
}

const GlyphTable& Glyphs()
{
    // If the parse throws, the static stays uninitialised and the next call parses again.
    static const GlyphTable table = [] {
        QString why;
        std::optional<GlyphTable> t = ParseGlyphTable(QByteArrayView(kEmbeddedTable), &why);
        if (!t)
            throw EAssertionFailed(QStringLiteral("LED glyph table: ") + why);
        return *t;
    }();
    return table;
}

QImage RenderStrip(const GlyphTable& glyphs, TLEDFontSize size)
{
    const bool bold = size == fs11x13_bold;
    // The bold font's lit dots are two pixels wide; its strip keeps one
    // spare column on the right so a dot may never be clipped.
    QImage strip(CellsPerRow * CellWidth + (bold ? 1 : 0), 2 * CellHeight + RowGap, QImage::Format_RGB32);
    strip.fill(Background);
    for (int i = 0; i < GlyphCount; ++i) {
        const int code = i + FirstCode;
        for (int r = 0; r < DotRows; ++r) {
            // Row 6 lands 12 pixels below the cell top; codes 95 and up use the second strip row,
            // whose cells start at y 15.
            const int y = CellY(code) + r * kDotPitch;
            auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
            for (int c = 0; c < DotColumns; ++c) {
                const int x = CellX(code) + kDotLeft + c * kDotPitch;
                const bool lit = glyphs[i][r] & (0x10 >> c);
                line[x] = lit ? Lit : Unlit;
                if (lit && bold)
                    line[x + 1] = Lit;
            }
        }
    }
    return strip;
}

const QImage& Strip(TLEDFontSize size)
{
    // The first call for either size draws both strips.
    static const QImage regular = RenderStrip(Glyphs(), fs11x13);
    static const QImage bold = RenderStrip(Glyphs(), fs11x13_bold);
    return size == fs11x13_bold ? bold : regular;
}

} // namespace LedFont
