#pragma once
// Text for the LED fields. A field draws each byte of its text with the
// glyph of that code in the LED font: printable ASCII at 32..126, and at
// 127..150 the euro sign, the accented letters, the umlauts, sharp s and
// plus-minus that the font holds. A character the font has no glyph for is
// drawn as a blank cell.

#include <QByteArray>
#include <QChar>
#include <QStringView>

// The LED font's code for a character; the blank (32) when the font has no
// glyph for it. An umlaut has one glyph for both cases.
quint8 LedCodeOf(QChar c);

// A text as the bytes an LED field draws, one per character.
QByteArray LedText(QStringView text);
