#pragma once
// A log of RDS groups as logging decoders write it: one group a line, four
// hex blocks (3201 0408 E20D 2020), without time stamps of the capture's
// kind, perhaps with a title line (<hex data>) or RDS2 data-stream lines
// among them. Replayed, it plays at the RDS rate: a group takes 104 bits at
// 1187.5 bit/s (about 87.6 ms, 11.4 groups a second), divided by the speed
// factor as any replay. Lines that hold no group of the station's stream go
// out with no wait of their own. Each line is handed over whole, as from a
// port that carries groups; the log names no port, so its lines come from
// port 0.

#include "capture/CaptureReplay.h"
#include "rds/GroupLine.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <deque>
#include <memory>

// The time a group takes on air, in milliseconds: 104 bits / 1187.5 bit/s.
constexpr qint64 kGroupMsNumerator = 1664; // exactly 1664 / 19 ms
constexpr qint64 kGroupMsDenominator = 19;

class TGroupLogReader : public TReplaySource {
public:
    // Reads from source, which is open for reading.
    explicit TGroupLogReader(std::unique_ptr<QIODevice> source);
    ~TGroupLogReader() override;

    // The next line, with the moment it is due on the air as its time
    // (the first group at 0); the end, or a failure to read (the end too).
    TCaptureReader::TEntry Next() override;

private:
    bool Fill();

    std::unique_ptr<QIODevice> source_;
    TGroupLineSplitter splitter_;
    std::deque<QByteArray> lines_; // split from the last chunk read, not yet given out
    qint64 lineNumber_ = 0;
    qint64 groups_ = 0; // groups given out
    bool started_ = false;
    bool atEnd_ = false;
    QString readError_;
};

// Whether the start of a replay file is a log of bare group lines rather
// than a capture: its first line that is neither blank nor a comment ('#')
// does not begin with a capture's time stamp (2026-12-13T...). A UTF-8
// byte-order mark is passed over.
bool LooksLikeGroupLog(QByteArrayView start);

// Opens a file to replay, as TCaptureReader::Open does: a capture file, or
// (groupLog set) a log of bare group lines. Nullptr and the reason when it
// cannot be opened.
std::unique_ptr<TReplaySource> OpenReplayFile(const QString& path, bool& groupLog, QString& error);
