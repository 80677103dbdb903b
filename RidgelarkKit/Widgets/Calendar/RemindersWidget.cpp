#include "Widgets/Calendar/RemindersWidget.h"

#include "Platform/WallClock.h"
#include "Services/Time/DatePatternFormatter.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Calendar/CalendarContext.h"
#include "Widgets/Kit/TileText.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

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
    d.makeView = [](const TileContext& env, WidgetSize size, const std::optional<WidgetInstance>& instance,
                    QWidget* parent) -> QWidget* { return new RemindersView(env, size, instance, parent); };
    return d;
}

RemindersView::RemindersView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                             QWidget* parent)
    : TileView(env, size, std::move(instance), parent), store_(calendarOf(env).reminders)
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (store_) {
        connect(store_, &RemindersStore::authorizedChanged, this, qOverload<>(&QWidget::update));
        connect(store_, &RemindersStore::remindersChanged, this, [this] {
            scroll_.clamp(contentHeight(), height());
            update();
        });
    }
}

RemindersView::~RemindersView() = default;

QString RemindersView::dueText(const ReminderItem& item)
{
    if (!item.due)
        return QString();
    const QString pattern = item.hasTime ? QStringLiteral("EEE HH:mm") : QStringLiteral("EEE d MMM");
    if (!formatter_)
        formatter_ = std::make_unique<DatePatternFormatter>(QLocale(), pattern);
    formatter_->setPattern(pattern);
    const QDateTime local = item.due->toLocalTime();
    return formatter_->format(local, local.offsetFromUtc());
}

bool RemindersView::isOverdue(const ReminderItem& item, const QDateTime& now)
{
    return item.due && *item.due < now;
}

RemindersView::Content RemindersView::content() const
{
    if (!store_ || !store_->authorized())
        return Content::prompt;
    return store_->reminders().isEmpty() ? Content::empty : Content::list;
}

void RemindersView::appeared()
{
    if (store_)
        store_->refresh();
}

double RemindersView::rowHeight(const ReminderItem& item) const
{
    const double text = CalendarTileParts::lineHeight(titleFont())
                        + (item.due ? CalendarTileParts::lineHeight(dueFont()) : 0);
    return std::max(kCircle + 4, text);
}

double RemindersView::contentHeight() const
{
    if (!store_ || store_->reminders().isEmpty())
        return 0;
    double h = 0;
    for (const ReminderItem& item : store_->reminders())
        h += rowHeight(item);
    return h + kSpacing * double(store_->reminders().size() - 1);
}

void RemindersView::resizeEvent(QResizeEvent* event)
{
    TileView::resizeEvent(event);
    scroll_.clamp(contentHeight(), height());
}

void RemindersView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    taps_.clear();
    circles_.clear();
    button_ = QRectF();
    const Theme& t = theme();
    const QRectF area(rect());

    switch (content()) {
    case Content::prompt:
        button_ = CalendarTileParts::paintAccessPrompt(p, area, sym("checklist"), QStringLiteral("Show your reminders"),
                                                       QStringLiteral("Allow access"), t, taps_, [this] {
                                                           if (store_)
                                                               store_->requestAccess();
                                                       });
        return;
    case Content::empty:
        TileText::drawLine(p, area, QString::fromUtf8("All clear \u2713"), TileText::font(11), t.textSecondary.color(),
                           Qt::AlignCenter, 0.8);
        return;
    case Content::list:
        break;
    }

    const QDateTime now = env().clock ? env().clock->now() : QDateTime::currentDateTime();
    double y = -scroll_.offset();
    p.save();
    p.setClipRect(area);
    for (const ReminderItem& item : store_->reminders()) {
        const double h = rowHeight(item);
        const QRectF row(0, y, area.width(), h);
        y += h + kSpacing;
        if (row.bottom() < 0 || row.top() > area.height())
            continue;
        const QRectF circle(row.left(), row.center().y() - (kCircle + 4) / 2, kCircle + 4, kCircle + 4);
        const bool saving = store_->isCompleting(item.id);
        Symbols::paint(p, circle, sym("circle"), t.accent.color(saving ? 0.4 : 1.0), kCircle);
        circles_.append(circle);
        const QString id = item.id;
        if (!saving) {
            const QRectF visible = circle.intersected(area);
            if (!visible.isEmpty())
                taps_.add(visible, [this, id] {
                    if (store_)
                        store_->complete(id);
                });
        }
        const double textLeft = circle.right() + kGap - 2;
        const double titleH = CalendarTileParts::lineHeight(titleFont());
        const double dueH = item.due ? CalendarTileParts::lineHeight(dueFont()) : 0;
        const double top = row.center().y() - (titleH + dueH) / 2;
        const QRectF text(textLeft, top, row.right() - textLeft, titleH);
        TileText::drawLine(p, text, item.title, titleFont(), t.textPrimary.color());
        if (item.due)
            TileText::drawLine(p, QRectF(textLeft, top + titleH, text.width(), dueH), dueText(item), dueFont(),
                               isOverdue(item, now) ? CalendarTileParts::red() : t.textSecondary.color());
    }
    p.restore();
}

// A control runs when a left press and its release land on it; other presses stay with the tile.
void RemindersView::mousePressEvent(QMouseEvent* event)
{
    pressed_ = isPreview() || event->button() != Qt::LeftButton ? QRectF() : taps_.areaAt(event->position());
    if (!pressed_.isEmpty())
        event->accept();
    else
        TileView::mousePressEvent(event);
}

void RemindersView::mouseReleaseEvent(QMouseEvent* event)
{
    const QRectF pressed = std::exchange(pressed_, QRectF());
    if (pressed.isEmpty() || event->button() != Qt::LeftButton) {
        TileView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    taps_.tapReleased(pressed, event->position());
}

void RemindersView::wheelEvent(QWheelEvent* event)
{
    if (content() == Content::list && scroll_.wheel(event, contentHeight(), height())) {
        update();
        event->accept();
        return;
    }
    TileView::wheelEvent(event);
}
