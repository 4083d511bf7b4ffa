#pragma once
// RDS groups built from what they mean: the decoder's inverse, so that each
// test case reads as "PS segment 2 of station D318 holds 'NT'". Texts are
// given as characters and sent in the RDS character set.

#include "rds/RdsCharset.h"
#include "rds/RdsGroup.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace Groups {

// Block B: group type and version, TP, PTY and the five bits of the type.
inline quint16 BlockB(int type, bool versionB, bool tp, int pty, int low5)
{
    return quint16((type << 12) | (versionB << 11) | (tp << 10) | ((pty & 0x1F) << 5) | (low5 & 0x1F));
}

// A text in the RDS character set: each character by the first code that
// stands for it; a character the set lacks becomes '?'.
inline QByteArray Codes(const QString& text)
{
    QByteArray codes;
    for (QChar c : text) {
        int code = 0x20;
        while (code < 0x100 && RdsCharset::ToUnicode(quint8(code)) != c)
            ++code;
        codes.append(code < 0x100 ? char(code) : '?');
    }
    return codes;
}

inline quint16 Word(const QByteArray& codes, int at)
{
    return quint16((quint8(codes.at(at)) << 8) | quint8(codes.at(at + 1)));
}

// The same group with some blocks received in error.
inline TRdsGroup WithErrors(TRdsGroup group, std::initializer_list<TRdsGroup::TBlock> blocks)
{
    for (TRdsGroup::TBlock block : blocks) {
        group.Blocks[block] = 0;
        group.Received &= quint8(~(1u << block));
    }
    return group;
}

struct TFlags {
    bool Tp = false;
    int Pty = 0;
};

// 0A (or 0B): two characters of the PS at segment 0..3, with TA,
// music/speech and the decoder-identification bit of that segment.
inline TRdsGroup PsSegment(quint16 pi, int segment, const QString& two, bool ta = false, bool music = true,
                           bool di = false, TFlags flags = {}, bool versionB = false, quint16 blockC = 0xE0CD)
{
    const int low5 = (ta << 4) | (music << 3) | (di << 2) | segment;
    return MakeGroup(pi, BlockB(0, versionB, flags.Tp, flags.Pty, low5), versionB ? pi : blockC, Word(Codes(two), 0));
}

// The four 0A groups of an 8-character name, segments 0 to 3.
inline std::vector<TRdsGroup> Ps(quint16 pi, const QString& name, TFlags flags = {})
{
    std::vector<TRdsGroup> groups;
    for (int segment = 0; segment < 4; ++segment)
        groups.push_back(PsSegment(pi, segment, name.mid(segment * 2, 2), false, true, false, flags));
    return groups;
}

// 2A: four characters of the RT at segment 0..15 (codes, so that 0x0D fits).
inline TRdsGroup RtSegment(quint16 pi, int segment, const QByteArray& four, bool flagB = false)
{
    return MakeGroup(pi, BlockB(2, false, false, 0, (flagB << 4) | segment), Word(four, 0), Word(four, 2));
}

// 2B: two characters of the RT at segment 0..15.
inline TRdsGroup Rt2BSegment(quint16 pi, int segment, const QByteArray& two, bool flagB = false)
{
    return MakeGroup(pi, BlockB(2, true, false, 0, (flagB << 4) | segment), pi, Word(two, 0));
}

// The 2A (or 2B) groups of a RadioText: a text shorter than 64 (32)
// characters ends with 0x0D, and only the segments up to it are sent.
inline std::vector<TRdsGroup> Rt(quint16 pi, const QString& text, bool flagB = false, bool versionB = false)
{
    const int capacity = versionB ? 32 : 64;
    const int width = versionB ? 2 : 4;
    QByteArray codes = Codes(text).left(capacity);
    if (codes.size() < capacity)
        codes.append(char(RdsCharset::kEndOfText));
    while (codes.size() % width)
        codes.append(' ');
    std::vector<TRdsGroup> groups;
    for (int segment = 0; segment * width < codes.size(); ++segment)
        groups.push_back(versionB ? Rt2BSegment(pi, segment, codes.mid(segment * 2, 2), flagB)
                                  : RtSegment(pi, segment, codes.mid(segment * 4, 4), flagB));
    return groups;
}

// 4A: clock time, the day as a modified Julian day, UTC hour and minute,
// the local offset in half hours (negative west of Greenwich).
inline TRdsGroup ClockTime(quint16 pi, int mjd, int hour, int minute, int offsetHalfHours)
{
    const int offset = (offsetHalfHours < 0 ? 0x20 : 0) | (std::abs(offsetHalfHours) & 0x1F);
    return MakeGroup(pi, BlockB(4, false, false, 0, (mjd >> 15) & 0x3), quint16(((mjd & 0x7FFF) << 1) | (hour >> 4)),
                     quint16(((hour & 0xF) << 12) | (minute << 6) | offset));
}

// 10A: four characters of the programme type name at segment 0 or 1.
inline TRdsGroup PtynSegment(quint16 pi, int segment, const QString& four, bool flagB = false)
{
    const QByteArray codes = Codes(four);
    return MakeGroup(pi, BlockB(10, false, false, 0, (flagB << 4) | segment), Word(codes, 0), Word(codes, 2));
}

// 3A: an open data application with its AID, carried in the group of type
// code carrier (type * 2 + version: 12A is 24).
inline TRdsGroup OdaAnnouncement(quint16 pi, int carrier, quint16 aid = 0x4BD7)
{
    return MakeGroup(pi, BlockB(3, false, false, 0, carrier), 0x0000, aid);
}

struct TTag {
    int ContentType = 0;
    int Start = 0;
    int Length = 1; // characters; sent as the marker Length - 1
};

// An RT+ group of type code carrier with its item bits and two tags.
inline TRdsGroup RtPlusTags(quint16 pi, int carrier, bool toggle, bool running, TTag first, TTag second)
{
    const int low5 = (toggle << 4) | (running << 3) | ((first.ContentType >> 3) & 0x7);
    const quint16 c = quint16(((first.ContentType & 0x7) << 13) | ((first.Start & 0x3F) << 7) |
                              (((first.Length - 1) & 0x3F) << 1) | ((second.ContentType >> 5) & 0x1));
    const quint16 d =
        quint16(((second.ContentType & 0x1F) << 11) | ((second.Start & 0x3F) << 5) | ((second.Length - 1) & 0x1F));
    return MakeGroup(pi, BlockB(carrier >> 1, carrier & 1, false, 0, low5), c, d);
}

// 14A: other networks, variant 0 with two characters of the other PS.
inline TRdsGroup Eon(quint16 pi, quint16 otherPi)
{
    return MakeGroup(pi, BlockB(14, false, false, 0, 0), 0x2020, otherPi);
}

// 15B: TA and music/speech, and the decoder-identification bit of a segment.
inline TRdsGroup FastSwitching(quint16 pi, bool ta, bool music, int segment = 0, bool di = false)
{
    const quint16 b = BlockB(15, true, false, 0, (ta << 4) | (music << 3) | (di << 2) | segment);
    return MakeGroup(pi, b, pi, b);
}

} // namespace Groups
