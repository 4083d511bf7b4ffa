#pragma once
// Where the window goes on a desktop of one or more monitors, and which
// monitor it is on. Monitors are full monitor rectangles in desktop
// coordinates, indexed as the system lists them; rectangles are those of
// the window's frame.

#include <QList>
#include <QPoint>
#include <QRect>
#include <optional>

namespace WindowPlacement {

// The frame's top-left for a stored place. offset is the stored ("Left",
// "Top") relative to monitor monitorNum, or nothing when no "Left" was
// stored. A monitor number that names no monitor means monitor 0. A window
// that would reach past its monitor's right edge is pulled back onto it;
// the left and top are taken as they are (only a place beyond what an int
// can hold is pulled back to the last one that can). Without an offset the
// window is centred on monitor 0's size, counted from the desktop origin.
// With no monitors at all the frame stays where it is.
QPoint RestoredPosition(const QList<QRect>& monitors, const QRect& frame, int monitorNum, std::optional<QPoint> offset);

// The frame's top-left relative to the monitor's, as "Left" and "Top" store
// it (saturated to the int range).
QPoint OffsetOn(const QRect& monitor, const QRect& frame);

// The index of the monitor holding the largest part of the frame, or the
// nearest monitor when the frame is on none; 0 when there are no monitors.
int MonitorHolding(const QList<QRect>& monitors, const QRect& frame);

} // namespace WindowPlacement
