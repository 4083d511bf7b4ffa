#pragma once
// One received line as one line of text in a capture file, and back again.
//
//   2026-12-13T14:03:07.123+01:00 COM45 "PS=RADIO 7"
//
// The local time to the millisecond with the local clock's offset from UTC
// (so that a change of summer time neither hides nor doubles an hour), one
// blank, the port, one blank, and the line's bytes between double quotes as
// a C string writes them: \\ and \" for backslash and double quote, \t \n \r
// for tab, LF and CR, and \xHH (always two hex digits) for every other byte
// below 32 and every byte from 127 up. All other bytes stand for themselves.
// The text is therefore plain printable ASCII, greppable, and gives back
// exactly the bytes received; the quotes keep leading and trailing blanks.
//
// Reading is strict about all of this, so that a damaged line is noticed
// rather than replayed wrong. Besides: a CR before the end of a text line
// (a file saved by a Windows editor) is ignored, and empty text lines and
// lines beginning with '#' are comments, not received lines. A text line
// may be of any length, as a received line may: it is read piece by piece
// (TCaptureLineParser), holding only the line's bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// An instant, and the offset of the local clock that read it.
struct TCaptureTime {
    qint64 EpochMs = 0;    // milliseconds since 1970-01-01T00:00:00Z
    int OffsetMinutes = 0; // local time minus UTC

    friend bool operator==(const TCaptureTime&, const TCaptureTime&) = default;
};

struct TCapturedLine {
    TCaptureTime Time;
    quint16 Port = 0; // the port number n of COMn
    QByteArray Data;  // the line as the framer delivered it, without its CR

    friend bool operator==(const TCapturedLine&, const TCapturedLine&) = default;
};

// The text of one captured line, ending in LF. Times outside the years 0000
// to 9999 do not arise from a clock and are not written faithfully.
QByteArray FormatCaptureLine(const TCapturedLine& line);

struct TCaptureParse {
    bool Ok = false;
    TCapturedLine Line;
    QString Error; // when not Ok: what is wrong, for the user
};

// Reads one text line of a capture file (without its LF).
TCaptureParse ParseCaptureLine(QByteArrayView text);

// Reads one text line of a capture file as its pieces come, in the memory
// of the received line it stands for: the text itself is not kept. Gives
// what ParseCaptureLine gives for the pieces put together.
class TCaptureLineParser {
public:
    // Takes the next piece of the text line (no LF in it). False once the
    // line is known to be malformed: the rest of it may be skipped unread.
    bool Feed(QByteArrayView piece);
    // The text line has ended; the parser begins anew.
    TCaptureParse Finish();

private:
    enum class TState { Head, Data, Escape, Hex, Closed, Failed };
    bool Take(char c);
    bool Fail(QString error);
    bool TakeHead();

    TState state_ = TState::Head;
    QByteArray head_;             // the text up to the opening quote
    TCaptureParse result_;        // the line so far
    bool carriageReturn_ = false; // a CR came last: the end of the text, or a mistake if more follows
    int hexDigits_ = 0;
    int hexValue_ = 0;
};

// An empty text line or a comment: it stands for no received line.
bool IsCaptureComment(QByteArrayView text);
