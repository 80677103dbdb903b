#pragma once
// The reminders tile ("reminders"): the open to-dos from RemindersStore, each with a circle that
// ticks it off and, under the title, its due day (with the time when it has one), red once it is
// past. A prompt with an access button shows until the user allows reading the task lists. The
// tile asks the store to refresh each time it is shown; it looks the same at every size, and a
// longer list scrolls.
#include "Services/Calendar/RemindersStore.h"
#include "Widgets/Calendar/CalendarTileParts.h"
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <memory>

class DatePatternFormatter;

struct RemindersWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class RemindersView : public TileView {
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

    enum class Content { prompt, empty, list };
    Content content() const;
    QRectF accessButtonRect() const { return button_; }
    // The circle of each row as last drawn, in the store's order (visible rows only).
    const QList<QRectF>& circleRects() const { return circles_; }
    const TileTaps& taps() const { return taps_; }

protected:
    void appeared() override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double rowHeight(const ReminderItem& item) const;
    double contentHeight() const;

    RemindersStore* store_ = nullptr;
    std::unique_ptr<DatePatternFormatter> formatter_;
    TileTaps taps_;
    TileScroll scroll_;
    QRectF button_;
    QRectF pressed_; // the control a left press landed on
    QList<QRectF> circles_;
};
