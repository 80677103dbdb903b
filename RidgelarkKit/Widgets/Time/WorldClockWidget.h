#pragma once
// The world clock tile ("worldclock"): the time in the local zone, New York, London and Tokyo
// (as many rows as the size holds), each with a sun by day (06:00 to 18:59) and a moon by night.
// It redraws on the shared tick; the digits roll when a minute changes.
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QDateTime>
#include <QTimeZone>
#include "Widgets/Kit/TileView.h"

#include <QWidget>
#include <optional>
#include <vector>

class RollingNumber;

struct WorldClockCity {
    QString label;
    std::optional<QByteArray> id; // IANA zone id; none for the local zone
};

struct WorldClockWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
    static const std::vector<WorldClockCity>& cities();
    // Rows shown on a size, and the spacing between them.
    static int rows(WidgetSize size);
    static double rowSpacing(WidgetSize size);
    // The zone of an id; none (the local zone) without an id or for an id the system does not know.
    static std::optional<QTimeZone> zone(const std::optional<QByteArray>& id);
    // Day from 06:00 up to 18:59 in the zone.
    static bool isDay(const QDateTime& now, const QTimeZone& zone);
};

class WorldClockView : public TileView {
    Q_OBJECT
public:
    WorldClockView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent = nullptr);

    // The time texts of the shown rows, in order.
    QStringList timeTexts() const;

protected:
    void tick(const QDateTime& now) override;
    void themeChanged() override { refresh(); }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QString timeString(const std::optional<QTimeZone>& zone) const;
    double rowHeight() const;
    double top() const;

    std::vector<std::optional<QTimeZone>> zones_;
    std::vector<RollingNumber*> times_;
};
