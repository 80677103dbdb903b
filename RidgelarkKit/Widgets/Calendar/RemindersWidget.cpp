/*
 * Fills the shared list view with the open reminders, each with a circle that completes it. The
 * store's change signal leads to a repaint, which starts in paintStarted() by fixing the time and
 * then draws the visible rows. A click on a circle runs the action paintRow() recorded, which
 * passes the reminder's id to the store. Due dates are formatted by one formatter that switches
 * between two patterns.
 */
#include "Widgets/Calendar/RemindersWidget.h"

#include "Platform/Time/WallClock.h"
#include "Services/Time/DatePatternFormatter.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Calendar/CalendarContext.h"
#include "Widgets/Kit/TileText.h"

#include <QLocale>
#include <QPainter>

namespace {
constexpr double kSpacing = 5;
constexpr double kCircle = 13;
constexpr double kGap = 7;

QFont titleFont()
{
    return TileText::font(11);
}

QFont dueFont()
{
    return TileText::font(9);
}
} // namespace

WidgetMetadata RemindersWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("reminders");
    m.displayName = QStringLiteral("Reminders");
    m.symbol = sym("checklist");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::tall, WidgetSize::wideTall, WidgetSize::huge};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::never();
    m.permissions = {WidgetPermission::reminders};
    m.hasSettings = false;
    return m;
}

WidgetDefinition RemindersWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<RemindersView>();
    return d;
}

RemindersView::RemindersView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                             QWidget* parent)
    : CalendarListView(env, size, std::move(instance), calendarOf(env).reminders,
                       {sym("checklist"), QStringLiteral("Show your reminders"), QStringLiteral("Allow access"),
                        QString::fromUtf8("All clear \u2713")},
                       parent),
      store_(calendarOf(env).reminders)
{
    if (store_)
        connect(store_, &RemindersStore::remindersChanged, this, &RemindersView::rowsChanged);
}

// Defined here, where DatePatternFormatter is a complete type and its owning pointer can delete
// it.
RemindersView::~RemindersView() = default;

QString RemindersView::dueText(const ReminderItem& item)
{
    if (!item.due)
        return QString();
    const QString pattern = item.hasTime ? QStringLiteral("EEE HH:mm") : QStringLiteral("EEE d MMM");
    if (!formatter_)
        formatter_ = std::make_unique<DatePatternFormatter>(QLocale(), pattern);
    // Set on every call, since the row before may have used the other pattern.
    formatter_->setPattern(pattern);
    const QDateTime due = local(*item.due);
    // The offset is taken from the due moment, not from now, so a date beyond a daylight saving
    // change shows its own local time.
    return formatter_->format(due, due.offsetFromUtc());
}

bool RemindersView::isOverdue(const ReminderItem& item, const QDateTime& now)
{
    // A reminder without a due date is never overdue, and one due at exactly this moment is not
    // yet.
    return item.due && *item.due < now;
}

int RemindersView::rowCount() const
{
    return store_ ? int(store_->reminders().size()) : 0;
}

double RemindersView::rowHeight(int row) const
{
    const ReminderItem& item = store_->reminders().at(row);
    const double text = CalendarTileParts::lineHeight(titleFont())
                        + (item.due ? CalendarTileParts::lineHeight(dueFont()) : 0);
    // At least 17, the height of the circle's box. A title line of 14 alone is raised to 17, while
    // with a due line of 11 the row is 25.
    return std::max(kCircle + 4, text);
}

double RemindersView::rowSpacing() const
{
    return kSpacing;
}

void RemindersView::paintStarted()
{
    circles_.clear();
    // Read once per paint, so all rows are judged overdue against the same moment.
    now_ = clockNow();
}

void RemindersView::paintRow(QPainter& p, int row, const QRectF& rect, const QRectF& area, const Theme& t)
{
    const ReminderItem& item = store_->reminders().at(row);
    // The box is 2 larger than the symbol on each side, which gives the click a little more room.
    const QRectF circle(rect.left(), rect.center().y() - (kCircle + 4) / 2, kCircle + 4, kCircle + 4);
    const bool saving = store_->isCompleting(item.id);
    Symbols::paint(p, circle, sym("circle"), t.accent.color(saving ? 0.4 : 1.0), kCircle);
    circles_.append(circle);
    // The action runs after this paint, when the store's list may have changed, so it holds a copy
    // of the id and not the item.
    const QString id = item.id;
    // A reminder being completed is drawn faint and gets no tap area, so it cannot be sent a
    // second time meanwhile.
    if (!saving) {
        // Only the part inside the tile takes clicks when the row is partly scrolled out.
        const QRectF visible = circle.intersected(area);
        if (!visible.isEmpty())
            taps_.add(visible, [this, id] {
                if (store_)
                    store_->complete(id);
            });
    }
    // Taking off 2 makes up for the box's margin, so the text starts 7 from the symbol itself and
    // 22 from the row's left edge.
    const double textLeft = circle.right() + kGap - 2;
    const double titleH = CalendarTileParts::lineHeight(titleFont());
    const double dueH = item.due ? CalendarTileParts::lineHeight(dueFont()) : 0;
    const double top = rect.center().y() - (titleH + dueH) / 2;
    const QRectF text(textLeft, top, rect.right() - textLeft, titleH);
    TileText::drawLine(p, text, item.title, titleFont(), t.textPrimary.color());
    if (item.due)
        TileText::drawLine(p, QRectF(textLeft, top + titleH, text.width(), dueH), dueText(item), dueFont(),
                           isOverdue(item, now_) ? CalendarTileParts::red() : t.textSecondary.color());
}
