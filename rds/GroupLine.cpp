#include "rds/GroupLine.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isDataStreamMark(QByteArrayView rest)
{
    return rest.size() >= 3 && rest[0] == '#' && rest[1] == 'S' && rest[2] >= '1' && rest[2] <= '3' &&
        (rest.size() == 3 || isBlank(rest[3]));
}

} // namespace

TGroupLine ReadGroupLine(QByteArrayView line)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && isBlank(line[i]))
        ++i;
    if (i == n)
        return {};
    if (isDataStreamMark(line.sliced(i)))
        return {TGroupLine::TKind::DataStream, {}, line[i + 2] - '0'};

    TRdsGroup group;
    for (int block = TRdsGroup::A; block <= TRdsGroup::D; ++block) {
        if (block > TRdsGroup::A)
            while (i < n && isBlank(line[i]))
                ++i;
        if (i == n)
            break; // this block and those after it were cut short
        quint16 value = 0;
        int length = 0;
        bool allHex = true;
        for (; length < 4 && i < n; ++length, ++i) {
            const int digit = hexDigit(line[i]);
            if (digit >= 0)
                value = quint16((value << 4) | digit);
            else if (line[i] == '-')
                allHex = false;
            else
                break;
        }
        // Short of four characters, a block may only be ended by a blank or
        // the line's end; anything else makes the line something other than
        // a group.
        if (length < 4 && (length == 0 || (i < n && !isBlank(line[i]))))
            return {};
        if (length == 4 && allHex) {
            group.Blocks[size_t(block)] = value;
            group.Received |= quint8(1u << block);
        }
    }
    return {TGroupLine::TKind::Group, group, 0};
}

QByteArray FormatGroupLine(const TRdsGroup& group)
{
    QByteArray text;
    text.reserve(19);
    for (int block = TRdsGroup::A; block <= TRdsGroup::D; ++block) {
        if (block > TRdsGroup::A)
            text.append(' ');
        if (!group.Has(TRdsGroup::TBlock(block))) {
            text.append("----");
            continue;
        }
        for (int shift = 12; shift >= 0; shift -= 4)
            text.append("0123456789ABCDEF"[(group.Blocks[size_t(block)] >> shift) & 0xF]);
    }
    return text;
}
