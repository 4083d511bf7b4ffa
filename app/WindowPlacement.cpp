#include "app/WindowPlacement.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// Stored offsets may be anything an int holds, and monitor origins are added
// to them, so sums are taken in 64 bits and only the result is brought back
// to int.

namespace {

// A coordinate as an int, saturated where it would not fit. The frame's far
// edge (coordinate + extent) has to fit as well, as Qt computes it.
int saturated(int64_t coordinate, int64_t extent = 0)
{
    return int(std::clamp<int64_t>(coordinate, INT_MIN, INT_MAX - std::max<int64_t>(extent, 0)));
}

} // namespace

namespace WindowPlacement {

QPoint RestoredPosition(const QList<QRect>& monitors, const QRect& frame, int monitorNum, std::optional<QPoint> offset)
{
    if (monitors.isEmpty())
        return frame.topLeft();
    const int64_t w = frame.width();
    const int64_t h = frame.height();
    if (!offset) {
        // Monitor 0's own origin is not added: this counts from the desktop's.
        const QRect& first = monitors.front();
        return {saturated((first.width() - w) / 2, w), saturated((first.height() - h) / 2, h)};
    }
    const QRect& m = monitors.value(monitorNum >= 0 && monitorNum < monitors.size() ? monitorNum : 0);
    const int64_t rightEdge = int64_t(m.left()) + m.width();
    const int64_t left = int64_t(m.left()) + offset->x();
    const int64_t top = int64_t(m.top()) + offset->y();
    return {saturated(left + w < rightEdge ? left : rightEdge - w, w), saturated(top, h)};
}

QPoint OffsetOn(const QRect& monitor, const QRect& frame)
{
    return {saturated(int64_t(frame.left()) - monitor.left()), saturated(int64_t(frame.top()) - monitor.top())};
}

namespace {

// One axis of a rectangle, [lo, hi), in 64 bits: QRect's own arithmetic
// overflows at the ends of the int range.
struct Span {
    int64_t lo, hi;
};

Span horizontal(const QRect& r) { return {r.left(), int64_t(r.left()) + r.width()}; }
Span vertical(const QRect& r) { return {r.top(), int64_t(r.top()) + r.height()}; }

int64_t overlap(Span a, Span b) { return std::max<int64_t>(0, std::min(a.hi, b.hi) - std::max(a.lo, b.lo)); }
int64_t gap(Span a, Span b) { return std::max<int64_t>({0, b.lo - a.hi, a.lo - b.hi}); }

int64_t overlapArea(const QRect& a, const QRect& b)
{
    return overlap(horizontal(a), horizontal(b)) * overlap(vertical(a), vertical(b));
}

// Squared distance between two rectangles' nearest points (0 when they
// touch); a double, as the square of a gap across the whole int range does
// not fit in 64 bits.
double gapSquared(const QRect& a, const QRect& b)
{
    const double dx = double(gap(horizontal(a), horizontal(b)));
    const double dy = double(gap(vertical(a), vertical(b)));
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
