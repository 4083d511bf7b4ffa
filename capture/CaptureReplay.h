#pragma once
// Feeds the lines of a capture file to a receiver at the pace they were
// captured (ReplaySchedule.h), from the event loop.
//
// Nothing waits by spinning or sleeping: one timer wakes the replay when
// the next line is due. Lines that are due are handed over in slices of at
// most kSliceEntries, and the event loop runs between two slices, so a
// replay as fast as possible still lets the window paint and take input.

#include "capture/CaptureReader.h"
#include "capture/ReplaySchedule.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

// Where a replay takes its lines from: a capture file (TCaptureReader) or a
// log of bare group lines (TGroupLogReader, capture/GroupLog.h).
class TReplaySource {
public:
    virtual ~TReplaySource() = default;
    // The next entry, as TCaptureReader::Next gives it.
    virtual TCaptureReader::TEntry Next() = 0;
};

// A capture file as a replay's source.
class TCaptureFileSource : public TReplaySource {
public:
    explicit TCaptureFileSource(std::unique_ptr<TCaptureReader> reader) : reader_(std::move(reader)) { }
    TCaptureReader::TEntry Next() override { return reader_->Next(); }

private:
    std::unique_ptr<TCaptureReader> reader_;
};

class TCaptureReplay : public QObject {
    Q_OBJECT
public:
    // Text lines, read or skipped, handled before the event loop runs again.
    static constexpr int kSliceEntries = 256;
    using TClock = std::function<qint64()>; // milliseconds, never going back
    using TReceiver = std::function<void(const TCapturedLine&)>;

    TCaptureReplay(std::unique_ptr<TReplaySource> source, double speed, TReceiver receiver, QObject* parent = nullptr);
    TCaptureReplay(std::unique_ptr<TCaptureReader> reader, double speed, TReceiver receiver, QObject* parent = nullptr);
    ~TCaptureReplay() override;

    // Begins with the first line, due now; the lines come from the event loop.
    void Start();
    // Hands over nothing more.
    void Stop();
    bool Running() const { return running_; }

    qint64 LinesReplayed() const { return replayed_; }
    qint64 LinesSkipped() const { return skipped_; }

    // Tests step time: a clock of their own, and Pump() to act on it, with
    // the wait the replay asked for until the next line (-1: none).
    void SetClock(TClock clock) { clock_ = std::move(clock); }
    void Pump();
    int WaitingMs() const;

signals:
    // A malformed text line was skipped.
    void Malformed(qint64 lineNumber, const QString& reason);
    // The replay has ended: every line handed over or skipped, or (with a
    // reason) the file could not be read on.
    void Finished(const QString& readError);

private:
    bool TakeEntry();
    void Finish(const QString& readError);

    std::unique_ptr<TReplaySource> reader_;
    TReplaySchedule schedule_;
    TReceiver receiver_;
    TClock clock_;
    QTimer* timer_;
    bool running_ = false;
    qint64 startMs_ = 0;
    std::optional<TCapturedLine> next_;
    qint64 nextDueMs_ = 0;
    qint64 replayed_ = 0;
    qint64 skipped_ = 0;
};
