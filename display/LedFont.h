#pragma once
// The two LED dot-matrix fonts. Both are generated from one text glyph table
// (display/glyphs/led5x7.txt, embedded at build time) into picture strips of
// 126 cells (codes 32..157) in two rows of 63: white lit dots, silver unlit
// dots, black background.

#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

enum TLEDFontSize { fs11x13, fs11x13_bold };

namespace LedFont {

constexpr int FirstCode = 32;
constexpr int LastCode = 157;
constexpr int GlyphCount = LastCode - FirstCode + 1; // 126
constexpr int DotColumns = 5;
constexpr int DotRows = 7;
constexpr int CellWidth = 11;
constexpr int CellHeight = 13;
constexpr int CellsPerRow = 63;
constexpr int RowGap = 2;
constexpr int BlankCode = 32;

// Strip colours: lit dot, unlit dot, background.
constexpr QRgb Lit = 0xFFFFFFFF;
constexpr QRgb Unlit = 0xFFC0C0C0;
constexpr QRgb Background = 0xFF000000;

// One glyph: a row per byte, bit 4 is the leftmost dot.
using Glyph = std::array<std::uint8_t, DotRows>;
using GlyphTable = std::array<Glyph, GlyphCount>;

// Reads a glyph table in the text form of led5x7.txt. Every code 32..157
// must be given exactly once; on failure returns nothing and says why.
std::optional<GlyphTable> ParseGlyphTable(QByteArrayView text, QString* error = nullptr);

// The table compiled into the program.
const GlyphTable& Glyphs();

// Draws a strip from a table: 693 x 28 regular, 694 x 28 bold.
QImage RenderStrip(const GlyphTable& glyphs, TLEDFontSize size);

// The strip of a font, generated once from the compiled-in table.
const QImage& Strip(TLEDFontSize size);

// The glyph code drawn for one text byte: Windows-1252 umlauts, sharp s and
// plus-minus are remapped first; anything outside 32..157 is a blank cell.
constexpr int GlyphCodeOf(unsigned char c)
{
    switch (c) {
    case 196:
    case 228: return 135; // Ä ä
    case 214:
    case 246: return 140; // Ö ö
    case 220:
    case 252: return 137; // Ü ü
    case 223: return 149; // ß
    case 177: return 150; // ±
    default: return c >= FirstCode && c <= LastCode ? c : BlankCode;
    }
}

// The same rule as a table, for the fields that compose a frame on every
// received PS or RT line.
inline constexpr std::array<std::uint8_t, 256> GlyphCodes = [] {
    std::array<std::uint8_t, 256> codes{};
    for (int c = 0; c < 256; ++c)
        codes[size_t(c)] = std::uint8_t(GlyphCodeOf(static_cast<unsigned char>(c)));
    return codes;
}();
constexpr int GlyphCode(unsigned char c) { return GlyphCodes[c]; }

// Top-left corner of a glyph's cell in the strip.
inline int CellX(int code) { return ((code - FirstCode) % CellsPerRow) * CellWidth; }
inline int CellY(int code) { return ((code - FirstCode) / CellsPerRow) * (CellHeight + RowGap); }

} // namespace LedFont
