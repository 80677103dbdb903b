#pragma once
// The analog clock tile ("analogclock"): a dial with twelve hour marks and hour, minute and second
// hands for the current local time, the same face at every size, scaled to the tile.
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QDateTime>
#include <QWidget>

struct Theme;
class QPainter;

struct AnalogClockWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

// The hands' angles in degrees, clockwise from 12 o'clock.
struct ClockHandAngles {
    double hour = 0;
    double minute = 0;
    double second = 0;
    bool operator==(const ClockHandAngles&) const = default;
};

// The tile. It redraws on every tick of the shared clock and on theme changes; it keeps no state
// and has no timer of its own.
class AnalogClockView : public TileView {
    Q_OBJECT
public:
    AnalogClockView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                    QWidget* parent = nullptr);

    // From the wall time of `date` in the local zone: the hour hand moves with the minutes and
    // seconds, the minute hand with the seconds, the second hand in whole seconds.
    static ClockHandAngles angles(const QDateTime& date, const QTimeZone& zone);
    // The whole face for `date` in a W × H area: dial diameter min(W, H) − 4, centred.
    static void paintFace(QPainter& painter, const QRectF& area, const QDateTime& date, const QTimeZone& zone,
                          const Theme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;
    void tick(const QDateTime&) override { update(); }
};
