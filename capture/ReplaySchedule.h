#pragma once
// When each line of a replay is due: at the pace the lines were captured,
// divided by the speed factor, counted from the replay's start (the first
// line is due at once). A capture time earlier than the line before (the
// clock was set back) counts as no wait at all, so the replay never stalls
// or rushes to catch up. Speed 0 means no waiting.

#include <QtGlobal>

class TReplaySchedule {
public:
    // Dues stop growing here: about 285,000 years.
    static constexpr qint64 kLatestDueMs = qint64(9) << 50;

    explicit TReplaySchedule(double speed);

    // Milliseconds after the start at which the next line, captured at
    // capturedMs (since the epoch), is due.
    qint64 DueAt(qint64 capturedMs);

private:
    double speed_;
    bool first_ = true;
    qint64 previousMs_ = 0;
    qint64 capturedElapsedMs_ = 0; // waits between lines, summed, as captured
};
