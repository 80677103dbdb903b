#pragma once
// The reminders tile ("reminders"): the open to-dos from RemindersStore, each with a circle that
// ticks it off and, under the title, its due day (with the time when it has one), red once it is
// past. A prompt with an access button shows until the user allows reading the task lists. The
// tile asks the store to refresh each time it is shown; it looks the same at every size, and a
// longer list scrolls.
#include "Services/Calendar/RemindersStore.h"
#include "Widgets/Calendar/CalendarListView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <memory>

class DatePatternFormatter;

struct RemindersWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class RemindersView : public CalendarListView {
    Q_OBJECT
public:
    RemindersView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                  QWidget* parent = nullptr);
    ~RemindersView() override;

    // The due text of an item: "EEE HH:mm" with a time, "EEE d MMM" without, in the user's
    // locale (24-hour whatever the clock setting); empty without a due date.
    QString dueText(const ReminderItem& item);
    // Past due at `now`: drawn in red.
    static bool isOverdue(const ReminderItem& item, const QDateTime& now);

    // The circle of each row as last drawn, in the store's order (visible rows only).
    const QList<QRectF>& circleRects() const { return circles_; }

protected:
    int rowCount() const override;
    double rowHeight(int row) const override;
    double rowSpacing() const override;
    void paintStarted() override;
    void paintRow(QPainter& painter, int row, const QRectF& rect, const QRectF& area, const Theme& theme) override;

private:
    RemindersStore* store_ = nullptr;
    std::unique_ptr<DatePatternFormatter> formatter_;
    QList<QRectF> circles_;
    QDateTime now_; // when the rows being drawn are judged overdue
};
