#pragma once
// Text into the RDS character set, as an encoder puts it on air: the inverse
// of RdsCharset::ToUnicode. Each character goes to the code of the basic
// table that stands for it; a character the table lacks, and every control
// character, goes to the fallback, a blank. A blank is what a radio shows
// for a code it has no character for and what an LED field shows for a
// character its font lacks, so the fallback never shows anything the
// sender did not mean; and no control code (0x0D above all, the end of a
// RadioText) can be sent by mistake.
//
// Two kinds of text come in:
//  - Unicode text.
//  - The 8-bit text of the encoder command lines, read as the LED fields
//    read it, so that a text reaches a radio as the LED fields show it
//    without the radio: bytes 32..126 are ASCII, 127..150 the further
//    glyphs of the LED font (the euro sign, accented letters, umlauts,
//    pound, degree, micro, sharp s, plus-minus), and the Windows-1252
//    umlauts, sharp s and plus-minus (196, 214, 220, 228, 246, 252, 223,
//    177) those characters. The text ends at its first NUL, as an LED
//    field's text does. Every other byte (control bytes, the level-bar
//    glyphs 151..157, the rest of 158..255) is shown as a blank cell by the
//    fields and sent as a blank.

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QStringView>

namespace RdsEncoding {

// The code sent for a character the basic table lacks.
constexpr quint8 kFallback = 0x20;

// The code of the basic table for a character (the lowest, for the blank
// that three codes show); kFallback when the table has none.
quint8 CodeOf(QChar c);

// A Unicode text as codes of the basic table, one per UTF-16 unit.
QByteArray Codes(QStringView text);

// The character an LED field shows for one byte of its text; a blank for
// a byte it shows as a blank cell, and for a level bar.
QChar CharOfLedByte(quint8 byte);

// The 8-bit text of a command line as codes of the basic table, up to its
// first NUL.
QByteArray CodesOfLedText(QByteArrayView text);

} // namespace RdsEncoding
