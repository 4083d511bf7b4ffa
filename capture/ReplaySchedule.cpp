#include "capture/ReplaySchedule.h"

#include <algorithm>

TReplaySchedule::TReplaySchedule(double speed) : speed_(speed) { }

qint64 TReplaySchedule::DueAt(qint64 capturedMs)
{
    if (!first_ && capturedMs > previousMs_) {
        // Summed as captured and divided once, so rounding never adds up
        // over a long replay; saturated, so no capture can overflow it.
        const qint64 wait = capturedMs - previousMs_;
        capturedElapsedMs_ = wait > kLatestDueMs - capturedElapsedMs_ ? kLatestDueMs : capturedElapsedMs_ + wait;
    }
    first_ = false;
    previousMs_ = capturedMs;
    if (speed_ <= 0)
        return 0;
    return qint64(std::min(double(capturedElapsedMs_) / speed_, double(kLatestDueMs)));
}
