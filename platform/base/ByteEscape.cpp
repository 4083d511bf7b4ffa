/*
 * Writes each byte's escaped form straight into the caller's buffer through a moving pointer; the
 * caller sizes that buffer, and the returned end tells how much was used.
 */
#include "platform/base/ByteEscape.h"

namespace {
const char kHex[] = "0123456789ABCDEF";
}

char* ByteEscape::Put(char* p, QByteArrayView data)
{
    for (const char c : data) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsPlain(byte)) {
            *p++ = c;
            continue;
        }
        *p++ = '\\';
        switch (byte) {
        case '\\': *p++ = '\\'; break;
        case '"': *p++ = '"'; break;
        case '\t': *p++ = 't'; break;
        case '\n': *p++ = 'n'; break;
        case '\r': *p++ = 'r'; break;
        // Any other byte takes four characters, for example 0x1B: 0x1B >> 4 is 1 and 0x1B & 15 is
        // 11, giving \x1B.
        default:
            *p++ = 'x';
            *p++ = kHex[byte >> 4];
            *p++ = kHex[byte & 15];
        }
    }
    return p;
}
