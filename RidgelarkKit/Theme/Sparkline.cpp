/*
 * Draws a list of values as a line over a shaded area, with the line revealed from left to right
 * on the first show. paintEvent() hands the stored values to paintChart(), which gets its
 * coordinates from points() and its outlines from linePath(). The animation only moves reveal_
 * from 0 to 1 and asks for a repaint; the values are not touched by it.
 */
#include "Theme/Sparkline.h"

#include "Theme/AppearanceSettings.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

Sparkline::Sparkline(std::vector<double> values, QColor color, const AppearanceSettings* appearance,
                     QWidget* parent)
    : QWidget(parent), appearance_(appearance), values_(std::move(values)), color_(std::move(color))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    revealAnim_.setDuration(450);
    revealAnim_.setEasingCurve(QEasingCurve::OutCubic);
    revealAnim_.setStartValue(0.0);
    revealAnim_.setEndValue(1.0);
    connect(&revealAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        reveal_ = v.toDouble();
        update();
    });
}

void Sparkline::setValues(std::vector<double> values)
{
    // The same values draw the same chart: a tick that read nothing new paints nothing.
    if (values == values_)
        return;
    values_ = std::move(values);
    update();
}

void Sparkline::setColor(const QColor& color)
{
    if (color == color_)
        return;
    color_ = color;
    update();
}

// Spreads the values evenly over the width and turns them upside down, as y grows downwards: 0,
// 0.5 and 1 in a size of 100 x 40 become (0, 40), (50, 20) and (100, 0).
std::vector<QPointF> Sparkline::points(const std::vector<double>& values, const QSizeF& size)
{
    std::vector<QPointF> out;
    const size_t n = values.size();
    // A single value would otherwise divide by zero; it lands at x = 0.
    const double d = n > 1 ? static_cast<double>(n - 1) : 1.0;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        double c = values[i];
        // NaN fails every comparison, so it needs its own test to end up at 0.
        if (std::isnan(c) || c < 0)
            c = 0;
        if (c > 1)
            c = 1;
        out.emplace_back(size.width() * static_cast<double>(i) / d, size.height() * (1 - c));
    }
    return out;
}

QPainterPath Sparkline::linePath(const std::vector<QPointF>& pts, double height, bool closed)
{
    QPainterPath path;
    if (pts.empty())
        return path;
    path.moveTo(pts.front());
    for (size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i]);
    // The area goes from the last point down to the base, back under the first point and up again.
    if (closed) {
        path.lineTo(pts.back().x(), height);
        path.lineTo(pts.front().x(), height);
        path.closeSubpath();
    }
    return path;
}

void Sparkline::paintChart(QPainter& p, const QRectF& rect, const std::vector<double>& values, const QColor& color,
                           double reveal)
{
    const auto pts = points(values, rect.size());
    if (pts.size() < 2)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.topLeft());
    QLinearGradient g(0, 0, 0, rect.height());
    QColor top = color, bottom = color;
    top.setAlphaF(color.alphaF() * 0.35);
    bottom.setAlphaF(color.alphaF() * 0.02);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    // The area is filled before the clip is set, so it is there in full while the line is still
    // being revealed.
    p.fillPath(linePath(pts, rect.height(), true), g);
    if (reveal > 0) {
        // With a width of 100 and reveal 0.5 the clip runs from -2 to 50. The margin of 2 at the
        // left, top and bottom leaves room for half the pen's width and the round caps.
        p.setClipRect(QRectF(-2, -2, rect.width() * std::min(reveal, 1.0) + 2, rect.height() + 4));
        p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(linePath(pts, rect.height(), false));
    }
    p.restore();
}

void Sparkline::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Hiding and showing the chart again does not replay the entrance.
    if (revealed_)
        return;
    revealed_ = true;
    if (AppearanceSettings::reducesMotion(appearance_)) {
        // No animation will run to raise it from 0, and paintEvent() uses it from now on.
        reveal_ = 1;
        return;
    }
    revealAnim_.start();
}

void Sparkline::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A chart painted before it was ever shown (an off-screen rendering) is drawn whole.
    paintChart(p, QRectF(rect()), values_, color_, revealed_ ? reveal_ : 1.0);
}
