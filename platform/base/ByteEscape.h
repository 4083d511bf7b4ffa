#pragma once
// Bytes written as a C string writes them, the one form every view of a
// received line's raw bytes uses (the capture file, the terminal's escaped
// view): \\ and \" for backslash and double quote, \t \n \r for tab, LF and
// CR, and \xHH (two upper-case hex digits) for every other byte below 32
// and every byte from 127 up. All other bytes stand for themselves, so the
// text is printable ASCII and gives back exactly the bytes.

#include <QByteArrayView>

namespace ByteEscape {
// The most text one byte can take.
constexpr int kMaxPerByte = 4;

// Whether a byte stands for itself.
constexpr bool IsPlain(unsigned char byte) { return byte >= 32 && byte <= 126 && byte != '\\' && byte != '"'; }

// Writes the escaped form of data at out, which has room for
// kMaxPerByte * data.size() bytes; returns the end.
char* Put(char* out, QByteArrayView data);
} // namespace ByteEscape
