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
// lines beginning with '#' are comments, not received lines.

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

// An empty text line or a comment: it stands for no received line.
bool IsCaptureComment(QByteArrayView text);
