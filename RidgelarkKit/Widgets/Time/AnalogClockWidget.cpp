/*
 * Draws an analog clock face and moves its hands with the shared tick. A time becomes three
 * angles; tick compares them with those last shown, stores the new ones and requests a repaint of
 * just the areas the hands left or entered. paintEvent then draws the stored angles over a cached
 * dial instead of reading the time again, so what is painted matches the area that was requested.
 * paintFace draws the same face in one go, without the cache or any stored state.
 */
#include "Widgets/Time/AnalogClockWidget.h"

#include "Theme/Theme.h"
#include "Theme/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>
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
    d.makeView = makeViewOf<AnalogClockView>();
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
    // An invalid date leaves all three hands at 12 o'clock.
    if (!t.isValid())
        return {};
    const double s = t.second();
    const double minutes = t.minute() + s / 60.0;
    // The smaller units carry into the larger ones: 15:30:30 gives minutes = 30.5 and hours =
    // 3.5083, so the hands stand at 105.25, 183 and 180 degrees.
    const double hours = (t.hour() % 12) + minutes / 60.0;
    return {hours / 12.0 * 360.0, minutes / 60.0 * 360.0, s / 60.0 * 360.0};
}

namespace {

// Hour, minute and second hands: length as a fraction of the dial, and width.
constexpr double kHourLength = 0.26, kHourWidth = 4;
constexpr double kMinuteLength = 0.36, kMinuteWidth = 3;
// The fractions are of the diameter, so 0.40 stays within the ring at 0.5.
constexpr double kSecondLength = 0.40, kSecondWidth = 1.5;
constexpr double kCapRadius = 3.5;

double dialDiameter(const QRectF& area)
{
    // The 4 leaves 2 on each side, enough for the outer half of the ring's 2 wide pen. The result
    // is zero or negative in a tiny area, so callers test it before drawing.
    return std::min(area.width(), area.height()) - 4;
}

// A bar from the centre outward, turned clockwise from 12 o'clock by `angle` degrees.
void hand(QPainter& p, QPointF centre, double length, double width, const QColor& color, double angle)
{
    p.save();
    p.translate(centre);
    p.rotate(angle);
    QPainterPath bar;
    // y grows downward, so the bar from -length to 0 points up to 12 o'clock before it is turned.
    bar.addRoundedRect(QRectF(-width / 2, -length, width, length), width / 2, width / 2);
    p.fillPath(bar, color);
    p.restore();
}

// The pixels a hand covers, with a pixel's margin for antialiasing.
QRect handBounds(QPointF centre, double length, double width, double angle)
{
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    // The same turn and rectangle as in hand(). The two must stay alike, or a repaint would leave
    // traces of the old hand behind.
    turn.rotate(angle);
    return turn.mapRect(QRectF(-width / 2, -length, width, length)).toAlignedRect().adjusted(-1, -1, 1, 1);
}

// The ring and the twelve hour marks: what does not move.
void paintDial(QPainter& p, const QRectF& area, const Theme& theme)
{
    const double d = dialDiameter(area);
    const QPointF c = area.center();
    p.setPen(QPen(theme.textSecondary.color(0.25), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, d / 2, d / 2);

    // Hour marks: radial capsules centred 0.42 · d from the centre.
    const double markLength = 0.05 * d;
    const QColor markColor = theme.textSecondary.color(0.55);
    for (int i = 0; i < 12; ++i) {
        // Restoring after each mark keeps the 30 degree turns from adding up.
        p.save();
        p.translate(c);
        p.rotate(i * 30.0);
        QPainterPath mark;
        mark.addRoundedRect(QRectF(-1, -0.42 * d - markLength / 2, 2, markLength), 1, 1);
        p.fillPath(mark, markColor);
        p.restore();
    }
}

void paintHands(QPainter& p, const QRectF& area, const ClockHandAngles& a, const Theme& theme)
{
    const double d = dialDiameter(area);
    const QPointF c = area.center();
    // Later hands cover earlier ones, and the cap goes last to hide where they meet.
    hand(p, c, kHourLength * d, kHourWidth, theme.textPrimary.color(), a.hour);
    hand(p, c, kMinuteLength * d, kMinuteWidth, theme.textPrimary.color(), a.minute);
    hand(p, c, kSecondLength * d, kSecondWidth, theme.accent.color(), a.second);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.accent.color());
    p.drawEllipse(c, kCapRadius, kCapRadius);
}

} // namespace

void AnalogClockView::paintFace(QPainter& p, const QRectF& area, const QDateTime& date, const QTimeZone& zone,
                                const Theme& theme)
{
    // The negated comparison also turns away a NaN diameter.
    if (!(dialDiameter(area) > 0))
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintDial(p, area, theme);
    paintHands(p, area, angles(date, zone), theme);
    p.restore();
}

QRegion AnalogClockView::changedRegion(const QRectF& area, const ClockHandAngles& from, const ClockHandAngles& to)
{
    const double d = dialDiameter(area);
    if (from == to || !(d > 0))
        return {};
    const QPointF c = area.center();
    QRegion region;
    auto turned = [&](double before, double after, double length, double width) {
        // As seconds carry into the other angles, one second normally turns all three hands; this
        // skip matters when an angle is the same before and after.
        if (before == after)
            return;
        region += handBounds(c, length * d, width, before);
        region += handBounds(c, length * d, width, after);
    };
    turned(from.hour, to.hour, kHourLength, kHourWidth);
    turned(from.minute, to.minute, kMinuteLength, kMinuteWidth);
    turned(from.second, to.second, kSecondLength, kSecondWidth);
    // The cap lies over every hand.
    region += QRectF(c.x() - kCapRadius, c.y() - kCapRadius, 2 * kCapRadius, 2 * kCapRadius)
                  .toAlignedRect()
                  .adjusted(-1, -1, 1, 1);
    return region;
}

void AnalogClockView::tick(const QDateTime& now)
{
    const ClockHandAngles next = angles(now, timeZone());
    // A second tick within the same second has nothing to repaint.
    if (hasShown_ && next == shown_)
        return;
    // With no earlier angles to compare, the first tick repaints the whole view.
    const QRegion changed = hasShown_ ? changedRegion(QRectF(rect()), shown_, next) : QRegion(rect());
    shown_ = next;
    hasShown_ = true;
    update(changed);
}

void AnalogClockView::paintEvent(QPaintEvent*)
{
    const QRectF area(rect());
    if (!(dialDiameter(area) > 0))
        return;
    // A paint can arrive before the first tick, and the default angles would show 12 o'clock.
    if (!hasShown_) {
        shown_ = angles(now(), timeZone());
        hasShown_ = true;
    }
    QPainter p(this);
    const Theme& t = theme();
    // The key is made of the two colours paintDial uses, at the same opacities, so a change to the
    // dial's colours has to be made in both places.
    dial_.paint(p, size(),
                paintKey(static_cast<quint64>(t.textSecondary.color(0.25).rgba64()),
                         static_cast<quint64>(t.textSecondary.color(0.55).rgba64())),
                [&](QPainter& g) { paintDial(g, area, t); });
    p.setRenderHint(QPainter::Antialiasing);
    paintHands(p, area, shown_, t);
}
