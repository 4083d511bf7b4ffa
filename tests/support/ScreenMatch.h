#pragma once
// Finding a rendered image, pixel for pixel, in a screenshot: how the
// end-to-end test and the application benchmark see the LED fields on a
// real screen.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <optional>

namespace ScreenMatch {

// Whether `part` stands at `at` in `shot`, exactly.
inline bool SameAt(const QImage& shot, const QImage& part, QPoint at)
{
    if (at.x() < 0 || at.y() < 0 || at.x() + part.width() > shot.width() || at.y() + part.height() > shot.height())
        return false;
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            if (shot.pixel(at.x() + x, at.y() + y) != part.pixel(x, y))
                return false;
    return true;
}

// The first top-left corner within `corners` (default: anywhere) where
// `part` stands in `shot`.
inline std::optional<QPoint> Find(const QImage& shot, const QImage& part, QRect corners = QRect())
{
    if (corners.isNull())
        corners = QRect(0, 0, shot.width(), shot.height());
    for (int y = corners.top(); y <= corners.bottom(); ++y)
        for (int x = corners.left(); x <= corners.right(); ++x)
            if (SameAt(shot, part, QPoint(x, y)))
                return QPoint(x, y);
    return std::nullopt;
}

} // namespace ScreenMatch
