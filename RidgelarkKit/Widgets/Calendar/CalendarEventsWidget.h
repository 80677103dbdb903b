#pragma once
// The events tile ("events"): today's events from CalendarEventsStore, each with its start time
// ("all-day" for an all-day event) and title, earliest first; a prompt with an access button
// until the user allows reading the calendar. The tile asks the store to refresh each time it
// is shown and redraws when the store publishes; it does not follow the tick.
#include "Services/Calendar/CalendarEventsStore.h"
#include "Widgets/Calendar/CalendarTileParts.h"
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

struct CalendarEventsWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class CalendarEventsView : public TileView {
    Q_OBJECT
public:
    CalendarEventsView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                       QWidget* parent = nullptr);

    // "all-day", or the start as "HH:mm" in the user's zone whatever the 12/24-hour setting.
    static QString timeLabel(const CalendarEventItem& item);

    enum class Content { prompt, empty, list };
    Content content() const;
    // The access button as last drawn (empty while the list shows).
    QRectF accessButtonRect() const { return button_; }
    const TileTaps& taps() const { return taps_; }
    double scrollOffset() const { return scroll_.offset(); }

protected:
    void appeared() override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool tall() const { return tileSize() == WidgetSize::tall; }
    double rowHeight(const CalendarEventItem& item) const;
    double contentHeight() const;

    CalendarEventsStore* store_ = nullptr;
    TileTaps taps_;
    TileScroll scroll_;
    QRectF button_;
    QRectF pressed_; // the control a left press landed on
};
