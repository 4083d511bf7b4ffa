#pragma once
// A text that arrives in segments, a few characters per group: the PS name
// (4 segments of 2 characters), the RadioText (16 segments of 4 in 2A
// groups, of 2 in 2B groups) and the programme type name (2 segments of 4).
// Pure: fed characters, no clock.
//
// It keeps what has been received, character by character (a character
// whose block came in error keeps its old value), and the text as a receiver
// shows it under each rule:
//  - as received: every character at once, those not yet received as
//    blanks; an older radio, on which a scrolling PS shows garbled.
//  - whole: the last text of which every character was received since the
//    text last changed, so that no mix of an old and a new text is
//    shown. Receiving a character for a place that held none is not a
//    change; receiving a different one for a place that held one is. A
//    fresh name is thus whole after one pass of its segments; a name that
//    changes is whole once each of its segments has come again after the
//    last one that changed, and until then the name before it stays.
//    Nothing tells a segment's version (the standard has no mark for it),
//    so right after a Clear the first pass is taken as it comes: a name
//    that changes during that first pass may be shown mixed once.
//
// A text with end marks (RadioText) ends at its first end-of-text code
// (0x0D), which must itself have been received in that way; the characters
// after it are not part of the text. Without an end code it spans all its
// segments, unless it is seen to come round: its first segment arrives
// again, complete and unchanged, while every segment up to some segment n
// and none after it has been received since the last change. The station
// then sends n + 1 segments and no end code, as some do, and the text is
// those segments.

#include "rds/RdsCharset.h"

#include <QString>

#include <array>

enum class TDisplayRule { Whole, AsReceived };

class TRdsText {
public:
    static constexpr int kMaxChars = 64;
    // A character that has not been received.
    static constexpr quint16 kUnknown = 0x100;

    enum TChange { ReceivedChanged = 1, WholeChanged = 2 };

    TRdsText(int segments, int charsPerSegment, bool endMarks);

    // Forgets every character and the whole text. Returns the changes.
    int Clear();
    // Clear, with a new number of characters per segment.
    int Clear(int charsPerSegment);

    // One segment's characters: charsPerSegment codes, kUnknown for each
    // one whose block came in error. Returns the changes.
    int Put(int segment, const quint16* chars);

    int Segments() const { return segments_; }
    int CharsPerSegment() const { return perSegment_; }

    // The text under a rule, up to its end; characters not received are
    // blanks. Without end marks, all characters; with them, trailing
    // blanks are left out. Empty until a character has been received
    // (under the whole rule: until a text is whole).
    QString Text(TDisplayRule rule) const;
    // Characters start .. start + length - 1 of the text under a rule, as
    // far as the text reaches, blanks kept.
    QString Slice(TDisplayRule rule, int start, int length) const;
    // Whether a whole text has been received since the last Clear.
    bool HasWhole() const { return wholeLength_ >= 0; }

private:
    int capacity() const { return segments_ * perSegment_; }
    // Characters the text spans, counting its end code, as far as known.
    int span() const;
    int textLength(int spanned) const;
    bool updateWhole();
    static QString decode(const quint16* codes, int from, int to);

    int segments_;
    int perSegment_;
    bool endMarks_;
    std::array<quint16, kMaxChars> chars_;
    quint64 seen_ = 0;    // characters received since the text last changed
    int cycleLength_ = 0; // characters of a text seen to come round without an end code; 0 when not
    std::array<quint16, kMaxChars> whole_{};
    int wholeLength_ = -1; // -1: none yet
};
