#pragma once
// Reads a capture file one received line at a time, counting text lines so
// that a malformed one can be named by its number. The file is read in
// chunks as the lines are wanted, never whole, and a text line is decoded
// as it is read, never held: a night's capture replays in the memory of its
// longest received line, and a line of any length that was captured is
// replayed. A UTF-8 byte-order mark that an editor put at the start is
// passed over.

#include "capture/CaptureFormat.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

class TCaptureReader {
public:
    struct TEntry {
        enum class TKind { Line, Malformed, End, ReadError };
        TKind Kind = TKind::End;
        qint64 LineNumber = 0; // of the text line, from 1
        TCapturedLine Line;    // with Line
        QString Error;         // with Malformed and ReadError
    };

    // Reads from source, which is open for reading.
    explicit TCaptureReader(std::unique_ptr<QIODevice> source);
    ~TCaptureReader();
    TCaptureReader(const TCaptureReader&) = delete;
    TCaptureReader& operator=(const TCaptureReader&) = delete;

    // Opens a regular file; nullptr and the reason when it cannot.
    static std::unique_ptr<TCaptureReader> Open(const QString& path, QString& error);

    // The next received line, or a malformed text line (skipped: the next
    // call goes on after it), or the end, or a failure to read (the end too).
    // Comments are passed over.
    TEntry Next();

    // The open file, for telling whether another path names the same file.
    const QIODevice* Source() const { return source_.get(); }

private:
    // The byte ahead at offset, reading more as needed; -1 at the end.
    int Peek(qsizetype offset);
    // Passes over the rest of the text line, its LF included.
    void SkipLine();
    bool Fill();

    std::unique_ptr<QIODevice> source_;
    QByteArray buffer_;
    qsizetype start_ = 0; // where the unread text begins in buffer_
    qint64 lineNumber_ = 0;
    bool atEnd_ = false;
    bool started_ = false; // the byte-order mark has been looked for
    QString readError_;
};
