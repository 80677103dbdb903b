#include "Widgets/Time/AnalogClockWidget.h"

#include "Theme/Theme.h"
#include "Theme/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

WidgetMetadata AnalogClockWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("analogclock");
    m.displayName = QStringLiteral("Analog Clock");
    m.symbol = sym("clock.circle");
    m.allowedSizes = {WidgetSize::small, WidgetSize::large};
    m.defaultSize = WidgetSize::small;
    m.refresh = RefreshCadence::every(1);
    m.hasSettings = false;
    return m;
}

WidgetDefinition AnalogClockWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = [](const TileContext& env, WidgetSize size, const std::optional<WidgetInstance>& instance,
                    QWidget* parent) -> QWidget* { return new AnalogClockView(env, size, instance, parent); };
    return d;
}

AnalogClockView::AnalogClockView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                 QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    setTicking(true);
}

ClockHandAngles AnalogClockView::angles(const QDateTime& date, const QTimeZone& zone)
{
    const QTime t = date.toTimeZone(zone).time();
    if (!t.isValid())
        return {};
    const double s = t.second();
    const double minutes = t.minute() + s / 60.0;
    const double hours = (t.hour() % 12) + minutes / 60.0;
    return {hours / 12.0 * 360.0, minutes / 60.0 * 360.0, s / 60.0 * 360.0};
}

namespace {

// A bar from the centre outward, turned clockwise from 12 o'clock by `angle` degrees.
void hand(QPainter& p, QPointF centre, double length, double width, const QColor& color, double angle)
{
    p.save();
    p.translate(centre);
    p.rotate(angle);
    QPainterPath bar;
    bar.addRoundedRect(QRectF(-width / 2, -length, width, length), width / 2, width / 2);
    p.fillPath(bar, color);
    p.restore();
}

} // namespace

void AnalogClockView::paintFace(QPainter& p, const QRectF& area, const QDateTime& date, const QTimeZone& zone,
                                const Theme& theme)
{
    const double d = std::min(area.width(), area.height()) - 4;
    if (!(d > 0))
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = area.center();

    // Dial ring.
    p.setPen(QPen(theme.textSecondary.color(0.25), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, d / 2, d / 2);

    // Hour marks: radial capsules centred 0.42 · d from the centre.
    const double markLength = 0.05 * d;
    const QColor markColor = theme.textSecondary.color(0.55);
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 30.0);
        QPainterPath mark;
        mark.addRoundedRect(QRectF(-1, -0.42 * d - markLength / 2, 2, markLength), 1, 1);
        p.fillPath(mark, markColor);
        p.restore();
    }

    const ClockHandAngles a = angles(date, zone);
    hand(p, c, 0.26 * d, 4, theme.textPrimary.color(), a.hour);
    hand(p, c, 0.36 * d, 3, theme.textPrimary.color(), a.minute);
    hand(p, c, 0.40 * d, 1.5, theme.accent.color(), a.second);

    p.setPen(Qt::NoPen);
    p.setBrush(theme.accent.color());
    p.drawEllipse(c, 3.5, 3.5);
    p.restore();
}

void AnalogClockView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintFace(p, QRectF(rect()), now(), timeZone(), theme());
}
