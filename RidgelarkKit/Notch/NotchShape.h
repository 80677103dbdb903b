#pragma once
#include <QPainterPath>
#include <QRegion>
#include <QRectF>

// The notch outline: a straight top edge with square corners and two rounded bottom corners.
struct NotchShape {
    double bottomRadius = 0;
    double insetAmount = 0;

    // The outline within `rect`, inset by insetAmount; y grows downward.
    QPainterPath path(const QRectF& rect) const;
    // The part of path(rect) in its bottom `height` (at least the corners' radius): the same
    // outline with its top edge lower down.
    QPainterPath bottom(const QRectF& rect, double height) const;
    NotchShape inset(double amount) const { return NotchShape{bottomRadius, insetAmount + amount}; }

    // The container's clip: radius is the smallest of 32 and half the bounds' width and height.
    static QPainterPath maskPath(const QRectF& bounds);
    static double maskRadius(const QRectF& bounds);
    // The pixels of maskPath(bounds): those whose centre lies inside it, worked out row by row
    // from the corner curves (the window's shape follows every step of a move, and filling the
    // path as a polygon each time is costly).
    static QRegion maskRegion(const QRect& bounds);

private:
    // The rectangle inset by insetAmount, and the corners' radius that fits in it.
    QRectF inner(const QRectF& rect) const;
    double radiusIn(const QRectF& r) const;
    static QPainterPath outline(const QRectF& r, double radius);
};
