#pragma once
// The day progress tile ("day_progress"): how much of the current day, week and month has passed,
// as percentage rings and bars chosen by the tile size. It keeps no state and redraws on the
// shared tick; the fractions are computed at each drawing.
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Time/TimeTexts.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include "Widgets/Kit/TileView.h"

#include <QLocale>
#include <QTimeZone>
#include <QWidget>
#include <array>
#include <optional>
#include <utility>

struct Theme;

struct DayProgressWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class DayProgressView : public TileView {
    Q_OBJECT
public:
    DayProgressView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent = nullptr);

    // The part of the local calendar period containing `at` that has passed, 0…1, with weeks
    // starting on the default locale's first weekday.
    double progress(TimeTexts::Period period, const QDateTime& at) const;

    // The pieces, drawn at `origin` (their top-left corner); each returns the height it took.
    // A labelled percentage ring: ring side `side` (42 on small tiles and 50 elsewhere when none).
    static double compactRing(QPainter& p, QPointF origin, double width, const QString& label, double fraction,
                              const Theme& theme, std::optional<QColor> tint, double side);
    static double ringHeight(double side);
    // The ring side that keeps a labelled ring within `height` (a one-row tile is lower than the
    // 50-point ring and its label), at most `side`.
    static double fittingSide(double side, double height);
    // A labelled bar with its percentage, `width` wide.
    static double progressBar(QPainter& p, QPointF origin, double width, const QString& label, double fraction,
                              const QColor& color, const Theme& theme);
    static double barHeight();

protected:
    void tick(const QDateTime& now) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void paintWide(QPainter& p, const Theme& theme, const QDateTime& now);
    void paintBanner(QPainter& p, const Theme& theme, const QDateTime& now);
    void paintRich(QPainter& p, const Theme& theme, const QDateTime& now, bool bars);
    Qt::DayOfWeek firstDayOfWeek() const;

    // The last period of each kind worked out, with the zone and first weekday it was worked out
    // for: a tick inside the same periods computes its fractions without calendar arithmetic.
    struct KnownPeriod {
        TimeTexts::PeriodBounds bounds;
        QTimeZone zone;
        Qt::DayOfWeek firstDay = Qt::Monday;
    };
    mutable std::array<std::optional<KnownPeriod>, 3> periods_;
    mutable std::optional<std::pair<QLocale, Qt::DayOfWeek>> firstDay_;
};
