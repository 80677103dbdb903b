#include "Widgets/Calendar/CalendarEventsWidget.h"

#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Calendar/CalendarContext.h"
#include "Widgets/Kit/TileText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
constexpr double kTimeSlot = 50;

QFont timeFont(bool tall)
{
    return TileText::font(tall ? 9 : 10, QFont::Medium);
}

QFont titleFont()
{
    return TileText::font(11);
}

double spacing(bool tall)
{
    return tall ? 6 : 4;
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
    d.makeView = [](const TileContext& env, WidgetSize size, const std::optional<WidgetInstance>& instance,
                    QWidget* parent) -> QWidget* { return new CalendarEventsView(env, size, instance, parent); };
    return d;
}

CalendarEventsView::CalendarEventsView(const TileContext& env, WidgetSize size,
                                       std::optional<WidgetInstance> instance, QWidget* parent)
    : TileView(env, size, std::move(instance), parent), store_(calendarOf(env).calendarEvents)
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (store_) {
        connect(store_, &CalendarEventsStore::authorizedChanged, this, qOverload<>(&QWidget::update));
        connect(store_, &CalendarEventsStore::eventsChanged, this, [this] {
            scroll_.clamp(contentHeight(), height());
            update();
        });
    }
}

QString CalendarEventsView::timeLabel(const CalendarEventItem& item)
{
    if (item.isAllDay)
        return QStringLiteral("all-day");
    return item.start.toLocalTime().toString(QStringLiteral("HH:mm"));
}

CalendarEventsView::Content CalendarEventsView::content() const
{
    if (!store_ || !store_->authorized())
        return Content::prompt;
    return store_->events().isEmpty() ? Content::empty : Content::list;
}

void CalendarEventsView::appeared()
{
    if (store_)
        store_->refresh();
}

double CalendarEventsView::rowHeight(const CalendarEventItem& item) const
{
    if (tall())
        return CalendarTileParts::lineHeight(timeFont(true))
               + CalendarTileParts::wrappedHeight(item.title, titleFont(), width(), 2);
    return std::max(CalendarTileParts::lineHeight(titleFont()), CalendarTileParts::lineHeight(timeFont(false)));
}

double CalendarEventsView::contentHeight() const
{
    if (!store_ || store_->events().isEmpty())
        return 0;
    double h = 0;
    for (const CalendarEventItem& item : store_->events())
        h += rowHeight(item);
    return h + spacing(tall()) * double(store_->events().size() - 1);
}

void CalendarEventsView::resizeEvent(QResizeEvent* event)
{
    TileView::resizeEvent(event);
    scroll_.clamp(contentHeight(), height());
}

void CalendarEventsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    taps_.clear();
    button_ = QRectF();
    const Theme& t = theme();
    const QRectF area(rect());

    switch (content()) {
    case Content::prompt:
        button_ = CalendarTileParts::paintAccessPrompt(p, area, sym("calendar.badge.clock"),
                                                       QStringLiteral("Show today's events"),
                                                       QStringLiteral("Allow calendar access"), t, taps_, [this] {
                                                           if (store_)
                                                               store_->requestAccess();
                                                       });
        return;
    case Content::empty:
        TileText::drawLine(p, area, QStringLiteral("No events today"), TileText::font(11), t.textSecondary.color(),
                           Qt::AlignCenter, 0.8);
        return;
    case Content::list:
        break;
    }

    // The list starts at the top of the tile and scrolls when it is longer than the tile.
    double y = -scroll_.offset();
    p.save();
    p.setClipRect(area);
    for (const CalendarEventItem& item : store_->events()) {
        const double h = rowHeight(item);
        const QRectF row(0, y, area.width(), h);
        y += h + spacing(tall());
        if (row.bottom() < 0 || row.top() > area.height())
            continue;
        const QString time = timeLabel(item);
        if (tall()) {
            const double timeH = CalendarTileParts::lineHeight(timeFont(true));
            TileText::drawLine(p, QRectF(row.left(), row.top(), row.width(), timeH), time, timeFont(true),
                               t.accent.color());
            CalendarTileParts::drawWrapped(p, QRectF(row.left(), row.top() + timeH, row.width(), h - timeH), item.title,
                                           titleFont(), t.textPrimary.color(), 2);
        } else {
            TileText::drawLine(p, QRectF(row.left(), row.top(), kTimeSlot, h), time, timeFont(false), t.accent.color());
            TileText::drawLine(p, QRectF(row.left() + kTimeSlot + 6, row.top(), row.width() - kTimeSlot - 6, h),
                               item.title, titleFont(), t.textPrimary.color());
        }
    }
    p.restore();
}

// A control runs when a left press and its release land on it; other presses stay with the tile.
void CalendarEventsView::mousePressEvent(QMouseEvent* event)
{
    pressed_ = isPreview() || event->button() != Qt::LeftButton ? QRectF() : taps_.areaAt(event->position());
    if (!pressed_.isEmpty())
        event->accept();
    else
        TileView::mousePressEvent(event);
}

void CalendarEventsView::mouseReleaseEvent(QMouseEvent* event)
{
    const QRectF pressed = std::exchange(pressed_, QRectF());
    if (pressed.isEmpty() || event->button() != Qt::LeftButton) {
        TileView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    taps_.tapReleased(pressed, event->position());
}

void CalendarEventsView::wheelEvent(QWheelEvent* event)
{
    if (content() == Content::list && scroll_.wheel(event, contentHeight(), height())) {
        update();
        event->accept();
        return;
    }
    TileView::wheelEvent(event);
}
