/*
 * Fills the shared list view with the day's events. The constructor hands the base class the store
 * and the prompt texts, and keeps its own typed pointer to read rows from. When the store reports
 * new events, the base clamps the scroll and repaints; each paint then asks for the row count, the
 * row heights and the drawing of the visible rows. The tall size stacks the time above a wrapped
 * title, the others put both on one line, so rowHeight() and paintRow() must branch alike.
 */
#include "Widgets/Calendar/CalendarEventsWidget.h"

#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Calendar/CalendarContext.h"
#include "Widgets/Kit/TileText.h"

#include <QPainter>

namespace {
// Width of the time column on the sizes other than tall. With the gap of 6 the title starts 56
// from the row's left edge, so a row 150 wide leaves 94 for it.
constexpr double kTimeSlot = 50;

QFont timeFont(bool tall)
{
    return TileText::font(tall ? 9 : 10, QFont::Medium);
}

QFont titleFont()
{
    return TileText::font(11);
}
} // namespace

WidgetMetadata CalendarEventsWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("events");
    m.displayName = QStringLiteral("Events");
    m.symbol = sym("calendar.badge.clock");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::tall, WidgetSize::wideTall, WidgetSize::huge};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::never();
    m.permissions = {WidgetPermission::calendar};
    m.hasSettings = false;
    return m;
}

WidgetDefinition CalendarEventsWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<CalendarEventsView>();
    return d;
}

CalendarEventsView::CalendarEventsView(const TileContext& env, WidgetSize size,
                                       std::optional<WidgetInstance> instance, QWidget* parent)
    : CalendarListView(env, size, std::move(instance), calendarOf(env).calendarEvents,
                       {sym("calendar.badge.clock"), QStringLiteral("Show today's events"),
                        QStringLiteral("Allow calendar access"), QStringLiteral("No events today")},
                       parent),
      store_(calendarOf(env).calendarEvents)
{
    // The base class listens for access changes only, so new rows need this connection of their
    // own.
    if (store_)
        connect(store_, &CalendarEventsStore::eventsChanged, this, &CalendarEventsView::rowsChanged);
}

QString CalendarEventsView::timeLabel(const CalendarEventItem& item) const
{
    if (item.isAllDay)
        return QStringLiteral("all-day");
    return local(item.start).toString(QStringLiteral("HH:mm"));
}

int CalendarEventsView::rowCount() const
{
    // Without a store there are no rows, which keeps the list from reaching rowHeight() and
    // paintRow(): both use store_ unchecked.
    return store_ ? int(store_->events().size()) : 0;
}

double CalendarEventsView::rowHeight(int row) const
{
    // Must measure as paintRow() draws: the same fonts, the full tile width and at most two title
    // lines. A difference would cut titles or leave holes between rows.
    if (tall())
        return CalendarTileParts::lineHeight(timeFont(true))
               + CalendarTileParts::wrappedHeight(store_->events().at(row).title, titleFont(), width(), 2);
    return std::max(CalendarTileParts::lineHeight(titleFont()), CalendarTileParts::lineHeight(timeFont(false)));
}

double CalendarEventsView::rowSpacing() const
{
    return tall() ? 6 : 4;
}

void CalendarEventsView::paintRow(QPainter& p, int row, const QRectF& rect, const QRectF&, const Theme& t)
{
    const CalendarEventItem& item = store_->events().at(row);
    const QString time = timeLabel(item);
    if (tall()) {
        const double timeH = CalendarTileParts::lineHeight(timeFont(true));
        TileText::drawLine(p, QRectF(rect.left(), rect.top(), rect.width(), timeH), time, timeFont(true), t.accent.color());
        CalendarTileParts::drawWrapped(p, QRectF(rect.left(), rect.top() + timeH, rect.width(), rect.height() - timeH),
                                       item.title, titleFont(), t.textPrimary.color(), 2);
    } else {
        TileText::drawLine(p, QRectF(rect.left(), rect.top(), kTimeSlot, rect.height()), time, timeFont(false),
                           t.accent.color());
        TileText::drawLine(p, QRectF(rect.left() + kTimeSlot + 6, rect.top(), rect.width() - kTimeSlot - 6, rect.height()),
                           item.title, titleFont(), t.textPrimary.color());
    }
}
