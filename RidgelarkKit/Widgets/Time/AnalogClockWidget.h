#pragma once
// The analog clock tile ("analogclock"): a dial with twelve hour marks and hour, minute and second
// hands for the current local time, the same face at every size, scaled to the tile.
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"
#include "Theme/PaintCache.h"

#include <QDateTime>
#include <QRegion>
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

// The tile. It follows the shared clock's tick and repaints only where a hand was or now is; the
// dial (ring and hour marks) is drawn once and kept. It has no timer of its own.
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
    // What changes in the face of a W × H area when the hands turn from `from` to `to`: the
    // bounds of each hand that turned, where it was and where it is, and the centre cap over
    // them; empty when no hand turned.
    static QRegion changedRegion(const QRectF& area, const ClockHandAngles& from, const ClockHandAngles& to);

protected:
    void paintEvent(QPaintEvent* event) override;
    void tick(const QDateTime& now) override;
    void themeChanged() override { dial_.clear(); }

private:
    ClockHandAngles shown_;
    bool hasShown_ = false;
    PaintCache dial_;
};
