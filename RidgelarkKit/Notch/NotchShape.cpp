/*
 * Draws the notch outline both as a painter path and as a pixel region. path() and bottom() first
 * inset the rectangle, then fit the corner radius to what is left and pass both to outline();
 * maskPath() uses the same builder with its own radius rule. maskRegion() builds no path but
 * solves the same corner curves row by row, so a change to the curves in outline() must be made
 * there too.
 */
#include "Notch/NotchShape.h"

#include <algorithm>
#include <cmath>

// Each bottom corner is one quadratic curve whose control point is the square corner itself. The
// radius must not exceed half the width or the height, or the edges would run past each other; the
// callers clamp it first.
QPainterPath NotchShape::outline(const QRectF& r, double radius)
{
    QPainterPath p;
    p.moveTo(r.left(), r.top());
    p.lineTo(r.right(), r.top());
    p.lineTo(r.right(), r.bottom() - radius);
    p.quadTo(QPointF(r.right(), r.bottom()), QPointF(r.right() - radius, r.bottom()));
    p.lineTo(r.left() + radius, r.bottom());
    p.quadTo(QPointF(r.left(), r.bottom()), QPointF(r.left(), r.bottom() - radius));
    p.closeSubpath();
    return p;
}

QRectF NotchShape::inner(const QRectF& rect) const
{
    return rect.adjusted(insetAmount, insetAmount, -insetAmount, -insetAmount);
}

double NotchShape::radiusIn(const QRectF& r) const
{
    // An inset rectangle 20 wide and 40 tall with a bottomRadius of 16 gets 10. The outer max
    // turns the negative size left by a large inset into 0.
    return std::max(0.0, std::min({bottomRadius, r.height() / 2, r.width() / 2}));
}

QPainterPath NotchShape::path(const QRectF& rect) const
{
    const QRectF r = inner(rect);
    return outline(r, radiusIn(r));
}

QPainterPath NotchShape::bottom(const QRectF& rect, double height) const
{
    const QRectF r = inner(rect);
    const double radius = radiusIn(r);
    // At least the radius, so that both corner curves fit whole into the strip, and at most the
    // full height.
    height = std::clamp(height, radius, r.height());
    return outline(QRectF(r.left(), r.bottom() - height, r.width(), height), radius);
}

double NotchShape::maskRadius(const QRectF& bounds)
{
    return std::max(0.0, std::min({32.0, bounds.width() / 2, bounds.height() / 2}));
}

QPainterPath NotchShape::maskPath(const QRectF& bounds)
{
    return outline(bounds, maskRadius(bounds));
}

QRegion NotchShape::maskRegion(const QRect& bounds)
{
    if (bounds.isEmpty())
        return QRegion();
    const double r = maskRadius(QRectF(bounds));
    // QRect::right() is the last pixel, one less than the edge, so the edge is worked out from the
    // width.
    const double left = bounds.left(), right = bounds.left() + bounds.width();
    const double bottom = bounds.top() + bounds.height();
    // Rows above the corners are whole; in the corners each side's curve (see outline()) is
    // x = right - r·t², y = bottom - r·(1 - t)², so a row whose centre is d above the bottom
    // is cut by r·(1 - √(d / r))² on each side.
    const int cornerRows = std::min(bounds.height(), int(std::ceil(r)));
    QList<QRect> rects;
    rects.reserve(cornerRows + 1);
    if (bounds.height() > cornerRows)
        rects.append(QRect(bounds.left(), bounds.top(), bounds.width(), bounds.height() - cornerRows));
    for (int y = bounds.top() + bounds.height() - cornerRows; y < bounds.top() + bounds.height(); ++y) {
        const double d = bottom - (y + 0.5);
        // With r = 10 the lowest row has d = 0.5, so t is about 0.776 and the cut about 6.03; with
        // left = 0 the row starts at pixel 6.
        const double t = r > 0 ? 1 - std::sqrt(std::clamp(d / r, 0.0, 1.0)) : 0;
        const double cut = r * t * t;
        // Pixels whose centre x + 0.5 lies within [left + cut, right - cut].
        const int first = int(std::ceil(left + cut - 0.5));
        const int last = int(std::floor(right - cut - 0.5));
        if (last < first)
            continue;
        const QRect row(first, y, last - first + 1, 1);
        if (!rects.isEmpty() && rects.last().left() == row.left() && rects.last().width() == row.width()
            && rects.last().bottom() + 1 == y)
            rects.last().setBottom(y);
        else
            rects.append(row);
    }
    // setRects() takes the rectangles as they are and needs them sorted and free of overlap, which
    // the walk from top to bottom provides.
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    return region;
}
