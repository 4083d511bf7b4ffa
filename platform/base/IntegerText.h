#pragma once
// Whole numbers written as text, the way the settings file and the dialogs
// that edit its values read them.

#include <QStringView>

#include <optional>

// Leading blanks, an optional sign, then decimal digits or "0x"/"0X"/"$" and
// hexadecimal digits, and nothing after them. Decimal values must fit a
// 32-bit signed integer; hexadecimal ones may use all 32 bits and wrap into
// the negative range ($FFFFFFFF is -1). Anything else - empty text, trailing
// characters, more than 32 bits - gives nothing.
std::optional<int> ParseInteger(QStringView text);
