#pragma once
// The RDS character set: the standard's 8-bit basic code table (code table
// G0 of the annex on character repertoires), as sent in PS, RadioText and
// the programme type name. 0x20..0x7D are ASCII except four places (0x24 is
// the currency sign, 0x5E a horizontal bar, 0x60 a double vertical line and
// 0x7E an overline); 0x80..0xFE hold the accented letters, symbols and
// arrows. The codes below 0x20 are control codes, and 0x7F and 0xFF stand
// for no character: a receiver shows those as a blank.

#include <QChar>

namespace RdsCharset {

// The end of a RadioText shorter than its 64 (or 32) characters.
constexpr quint8 kEndOfText = 0x0D;

// The character a code stands for; a blank for codes with no character.
QChar ToUnicode(quint8 code);

} // namespace RdsCharset
