#pragma once
// What the events and reminders tiles share: the access prompt until the user allows reading the
// calendar service, a centred line when there is nothing to show, and otherwise a list from the
// top of the tile that scrolls with the wheel. The tile asks its store to refresh each time it
// is shown and redraws when the store publishes; it does not follow the tick. A control runs
// when a left press and its release land on it.
#include "Widgets/Calendar/CalendarTileParts.h"
#include "Widgets/Kit/TileScroll.h"
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"

class CalendarAccessStore;

class CalendarListView : public TileView {
    Q_OBJECT
public:
    enum class Content { prompt, empty, list };
    Content content() const;
    // The access button as last drawn (empty while the list shows).
    QRectF accessButtonRect() const { return button_; }
    const TileTaps& taps() const { return taps_; }
    double scrollOffset() const { return scroll_.offset(); }

protected:
    struct Texts {
        QString symbol; // the prompt's symbol, as sym() names it
        QString prompt; // the prompt's line
        QString button; // the access button's title
        QString empty;  // the line without rows
    };
    CalendarListView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                     CalendarAccessStore* store, Texts texts, QWidget* parent);

    virtual int rowCount() const = 0;
    virtual double rowHeight(int row) const = 0;
    virtual double rowSpacing() const = 0;
    // Called at the start of every paint, before any row is drawn.
    virtual void paintStarted() {}
    // Draws row `row` in `rect` (in the tile, possibly partly outside `area`); its controls go
    // into taps_.
    virtual void paintRow(QPainter& painter, int row, const QRectF& rect, const QRectF& area, const Theme& theme) = 0;
    // The store published new rows: keeps the scroll inside them and redraws.
    void rowsChanged();

    void appeared() override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    TileTaps taps_;

private:
    double contentHeight() const;

    CalendarAccessStore* store_ = nullptr;
    Texts texts_;
    TileScroll scroll_;
    QRectF button_;
    QRectF pressed_; // the control a left press landed on
};
