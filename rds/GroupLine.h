#pragma once
// RDS groups as text, one group per line, as RDS logging decoders write
// them (the ASCII hex format of RDS Spy and redsea):
//
//   3201 0408 E20D 2020
//   F211 ---- 1F25 5254 @2020/02/25 18:16:53.01
//
// Reading a line:
//  - Blanks (space, tab, CR, LF) before the first block are skipped.
//  - Four blocks follow, each four hex digits in either case, with or
//    without blanks between them (32010408E20D2020 is the same group).
//  - A block of four characters that holds a '-' ("----") was received in
//    error. So is a block cut short: one to three characters ended by a
//    blank or by the end of the line ("3201 04" has block A and blocks B, C
//    and D in error; "3201 04 E20D 2020" has only B in error).
//  - Whatever follows the fourth block is ignored (RDS Spy's time stamps).
//  - A line holds no group when it is empty or blank, or when any other
//    character comes before the fourth block ends: a title line such as
//    "<hex data>" or "<recorder=...>", a comment, text.
//  - "#S1", "#S2" and "#S3" at the start, followed by a blank or the end,
//    mark a group of an RDS2 data stream: recognised, and not a group of
//    the station's basic stream.

#include "rds/RdsGroup.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>

struct TGroupLine {
    enum class TKind { NoGroup, Group, DataStream };
    TKind Kind = TKind::NoGroup;
    TRdsGroup Group; // when Kind is Group
    int Stream = 0;  // when Kind is DataStream: 1, 2 or 3

    friend bool operator==(const TGroupLine&, const TGroupLine&) = default;
};

TGroupLine ReadGroupLine(QByteArrayView line);

// The line for a group, without a line end: upper-case hex words between
// single blanks, "----" for a block in error. ReadGroupLine reads it back.
QByteArray FormatGroupLine(const TRdsGroup& group);

// Cuts a byte stream into lines that end with LF, CR LF or CR (group writers
// end their lines with LF; CR LF counts as one end even when the two come
// in different chunks). Pure: no port, no timer. A line keeps at most
// kMaxLineBytes, its first ones; the rest of a longer line is dropped, so a
// stream without line ends holds no more than that.
class TGroupLineSplitter {
public:
    static constexpr qsizetype kMaxLineBytes = 1024;

    // Calls onLine(QByteArrayView) for each line the bytes complete, in
    // order, without its line end. The view is valid during the call.
    template <typename OnLine> void Feed(const char* data, qsizetype size, OnLine&& onLine)
    {
        const char* end = data + size;
        if (data == end)
            return;
        if (afterCr_ && *data == '\n')
            ++data;
        afterCr_ = false;
        while (data < end) {
            const char* stop = std::find_if(data, end, [](char c) { return c == '\n' || c == '\r'; });
            if (stop == end) {
                keep(data, end - data);
                return;
            }
            if (line_.isEmpty()) {
                onLine(QByteArrayView(data, std::min(qsizetype(stop - data), kMaxLineBytes)));
            } else {
                keep(data, stop - data);
                onLine(QByteArrayView(line_));
                line_.clear();
            }
            data = stop + 1;
            if (*stop == '\r') {
                if (data == end)
                    afterCr_ = true;
                else if (*data == '\n')
                    ++data;
            }
        }
    }

    // Drops the line not yet ended (a port closed or timed out).
    void Reset()
    {
        line_.clear();
        afterCr_ = false;
    }
    // Bytes kept of the line not yet ended.
    qsizetype Pending() const { return line_.size(); }

private:
    void keep(const char* data, qsizetype size) { line_.append(data, std::min(size, kMaxLineBytes - line_.size())); }

    QByteArray line_;
    bool afterCr_ = false; // the last chunk ended with a CR; an LF next belongs to it
};
