#include "Notch/NotchShape.h"

#include <algorithm>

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

QPainterPath NotchShape::path(const QRectF& rect) const
{
    const QRectF r = rect.adjusted(insetAmount, insetAmount, -insetAmount, -insetAmount);
    const double radius = std::max(0.0, std::min({bottomRadius, r.height() / 2, r.width() / 2}));
    return outline(r, radius);
}

double NotchShape::maskRadius(const QRectF& bounds)
{
    return std::max(0.0, std::min({32.0, bounds.width() / 2, bounds.height() / 2}));
}

QPainterPath NotchShape::maskPath(const QRectF& bounds)
{
    return outline(bounds, maskRadius(bounds));
}
