#include "app/WindowPlacement.h"

#include <algorithm>
#include <cstdint>

namespace WindowPlacement {

QPoint RestoredPosition(const QList<QRect>& monitors, const QRect& frame, int monitorNum, std::optional<QPoint> offset)
{
    if (monitors.isEmpty())
        return frame.topLeft();
    const int w = frame.width();
    const int h = frame.height();
    if (!offset) {
        // Monitor 0's own origin is not added: this counts from the desktop's.
        const QRect& first = monitors.front();
        return {(first.width() - w) / 2, (first.height() - h) / 2};
    }
    const QRect& m = monitors.value(monitorNum >= 0 && monitorNum < monitors.size() ? monitorNum : 0);
    const int rightEdge = m.left() + m.width();
    const int left = m.left() + offset->x() + w < rightEdge ? m.left() + offset->x() : rightEdge - w;
    return {left, m.top() + offset->y()};
}

namespace {

int64_t overlapArea(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : int64_t(common.width()) * common.height();
}

// Squared distance between two rectangles' nearest points (0 when they touch).
int64_t gapSquared(const QRect& a, const QRect& b)
{
    const auto gap = [](int64_t lo1, int64_t hi1, int64_t lo2, int64_t hi2) {
        return std::max<int64_t>({0, lo2 - hi1, lo1 - hi2});
    };
    const int64_t dx = gap(a.left(), int64_t(a.left()) + a.width(), b.left(), int64_t(b.left()) + b.width());
    const int64_t dy = gap(a.top(), int64_t(a.top()) + a.height(), b.top(), int64_t(b.top()) + b.height());
    return dx * dx + dy * dy;
}

} // namespace

int MonitorHolding(const QList<QRect>& monitors, const QRect& frame)
{
    int best = 0;
    int64_t bestArea = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const int64_t area = overlapArea(monitors[i], frame);
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (bestArea > 0)
        return best;
    for (int i = 1; i < monitors.size(); ++i)
        if (gapSquared(monitors[i], frame) < gapSquared(monitors[best], frame))
            best = i;
    return best;
}

} // namespace WindowPlacement
