#pragma once
// The events tile ("events"): today's events from CalendarEventsStore, each with its start time
// ("all-day" for an all-day event) and title, earliest first; a prompt with an access button
// until the user allows reading the calendar. The tile asks the store to refresh each time it
// is shown and redraws when the store publishes; it does not follow the tick.
#include "Services/Calendar/CalendarEventsStore.h"
#include "Widgets/Calendar/CalendarListView.h"
#include "Widgets/Grid/WidgetMetadata.h"

struct CalendarEventsWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class CalendarEventsView : public CalendarListView {
    Q_OBJECT
public:
    CalendarEventsView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                       QWidget* parent = nullptr);

    // "all-day", or the start as "HH:mm" in the user's zone whatever the 12/24-hour setting.
    QString timeLabel(const CalendarEventItem& item) const;

protected:
    int rowCount() const override;
    double rowHeight(int row) const override;
    double rowSpacing() const override;
    void paintRow(QPainter& painter, int row, const QRectF& rect, const QRectF& area, const Theme& theme) override;

private:
    bool tall() const { return tileSize() == WidgetSize::tall; }

    CalendarEventsStore* store_ = nullptr;
};
