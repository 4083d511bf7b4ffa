#pragma once
// Where a window goes to stand centred over another.

#include <QPoint>
#include <QRect>
#include <QSize>

// The top-left corner that centres a window of the given outer size over
// the owner's frame (halves of odd differences dropped toward zero).
inline QPoint CentredOver(const QRect& ownerFrame, const QSize& size)
{
    return {ownerFrame.left() + (ownerFrame.width() - size.width()) / 2,
            ownerFrame.top() + (ownerFrame.height() - size.height()) / 2};
}
