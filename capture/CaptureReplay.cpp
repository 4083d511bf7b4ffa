#include "capture/CaptureReplay.h"

#include <QElapsedTimer>
#include <QTimer>

#include <climits>

namespace {
qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}
} // namespace

TCaptureReplay::TCaptureReplay(std::unique_ptr<TCaptureReader> reader, double speed, TReceiver receiver,
                               QObject* parent)
    : TCaptureReplay(std::make_unique<TCaptureFileSource>(std::move(reader)), speed, std::move(receiver), parent)
{
}

TCaptureReplay::TCaptureReplay(std::unique_ptr<TReplaySource> source, double speed, TReceiver receiver, QObject* parent)
    : QObject(parent),
      reader_(std::move(source)),
      schedule_(speed),
      receiver_(std::move(receiver)),
      clock_(&monotonicMs),
      timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &TCaptureReplay::Pump);
}

TCaptureReplay::~TCaptureReplay() = default;

void TCaptureReplay::Start()
{
    running_ = true;
    startMs_ = clock_();
    timer_->start(0);
}

void TCaptureReplay::Stop()
{
    running_ = false;
    timer_->stop();
}

int TCaptureReplay::WaitingMs() const { return timer_->isActive() ? timer_->interval() : -1; }

void TCaptureReplay::Pump()
{
    timer_->stop();
    const qint64 now = clock_() - startMs_;
    for (int handled = 0; running_ && handled < kSliceEntries; ++handled) {
        if (!next_ && !TakeEntry())
            return;
        if (!next_)
            continue; // a malformed line, skipped
        if (nextDueMs_ > now) {
            // A wait beyond what a timer takes is made in several.
            timer_->start(int(qMin<qint64>(nextDueMs_ - now, INT_MAX)));
            return;
        }
        const TCapturedLine line = std::move(*next_);
        next_.reset();
        ++replayed_;
        receiver_(line);
    }
    // More may be due: the event loop runs first.
    if (running_)
        timer_->start(0);
}

// Reads the next entry: a line to wait for, a malformed line (reported), or
// the end. False at the end.
bool TCaptureReplay::TakeEntry()
{
    TCaptureReader::TEntry entry = reader_->Next();
    using TKind = TCaptureReader::TEntry::TKind;
    switch (entry.Kind) {
    case TKind::Line:
        nextDueMs_ = schedule_.DueAt(entry.Line.Time.EpochMs);
        next_ = std::move(entry.Line);
        return true;
    case TKind::Malformed:
        ++skipped_;
        emit Malformed(entry.LineNumber, entry.Error);
        return true;
    case TKind::End: Finish(QString()); return false;
    case TKind::ReadError: Finish(entry.Error); return false;
    }
    return false;
}

void TCaptureReplay::Finish(const QString& readError)
{
    Stop();
    emit Finished(readError);
}
