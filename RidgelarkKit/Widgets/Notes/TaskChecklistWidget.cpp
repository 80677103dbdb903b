/*
 * Draws the task list kept in a TaskStore and turns clicks on it into store calls. Adding,
 * toggling and deleting go to the store; its itemsChanged signal then limits the scroll offset and
 * repaints, so the tile keeps no copy of the tasks. Painting also registers the clickable areas,
 * which therefore follow the layout last drawn. The small size draws a progress ring and returns
 * early; the other sizes share headerRect, listRect and contentHeight between painting, the entry
 * field's placement and wheel scrolling. The store pointer may be null, and the tile then draws as
 * if the list were empty.
 */
#include "Widgets/Notes/TaskChecklistWidget.h"

#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Notes/NotesContext.h"
#include "Widgets/Kit/TileScroll.h"
#include "Widgets/Kit/TileText.h"

#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QWheelEvent>

namespace {
constexpr double kHeaderHeight = 20;
// Used by both contentHeight and paintEvent; the scroll range fits the drawn rows because the two
// use the same value.
constexpr double kRowHeight = 20;
} // namespace

WidgetMetadata TaskChecklistWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("task_checklist");
    m.displayName = QStringLiteral("Aufgaben");
    m.symbol = sym("checklist");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::wide;
    // No timed refresh is needed: a change in the store repaints the tile through itemsChanged.
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition TaskChecklistWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<TaskChecklistView>();
    return d;
}

TaskChecklistView::TaskChecklistView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                     QWidget* parent)
    : TileEntryList(env, size, std::move(instance), parent), store_(notesOf(env).tasks)
{
    if (store_) {
        store_->open();
        connect(store_, &TaskStore::itemsChanged, this, [this] {
            // Deleting tasks shortens the content, and an old offset could leave the view past its
            // end. With a list area 100 high on the large tile, ten tasks are 245 high and scroll
            // up to 145; with nine they are 220 high, and the offset is brought down to 120.
            scroll_ = std::clamp(scroll_, 0.0, std::max(0.0, contentHeight() - listRect().height()));
            update();
        });
    }
    // The small tile has no entry line, so code that uses field() checks it for null.
    if (size != WidgetSize::small)
        makeField(QStringLiteral("Aufgabe..."));
}

void TaskChecklistView::setSelectedPriority(TaskPriority priority)
{
    priority_ = priority;
    update();
}

void TaskChecklistView::submitTask()
{
    if (!field() || field()->text().trimmed().isEmpty())
        return;
    // The priority stays as chosen after adding, so several tasks can be entered with the same
    // one. Without a store the field is still emptied.
    if (store_)
        store_->addTask(field()->text().trimmed(), priority_);
    field()->clear();
}

QRectF TaskChecklistView::headerRect() const
{
    const double h = large() ? 8 : 6, v = large() ? 6 : 4;
    return QRectF(h, v, width() - 2 * h, kHeaderHeight);
}

QRectF TaskChecklistView::listRect() const
{
    // The list starts 6 below the header and is inset by 2 on both sides; on a tile too short for
    // it the height is held at 0 instead of going negative.
    const QRectF header = headerRect();
    const double v = large() ? 6 : 4;
    const double top = header.bottom() + 6;
    return QRectF(header.left() + 2, top, header.width() - 4, std::max(0.0, height() - v - top));
}

double TaskChecklistView::contentHeight() const
{
    if (!store_ || store_->items().isEmpty())
        return 0;
    // The same gap as in paintEvent; the two must change together, or the last row could not be
    // scrolled fully into view or would leave blank space below.
    const double gap = large() ? 5 : 4;
    // There is one gap fewer than rows: three tasks on the large tile give 3 * 20 + 2 * 5 = 70.
    // The empty list has returned already, as it would give a negative height here.
    return store_->items().size() * kRowHeight + (store_->items().size() - 1) * gap;
}

void TaskChecklistView::resizeEvent(QResizeEvent* event)
{
    TileView::resizeEvent(event);
    if (QLineEdit* entry = field()) {
        const QRectF header = headerRect();
        // Leaves 48 at the right for the priority dot and the add button that paintEvent draws, 18
        // each with 6 before each. On a wide tile 200 across, the field spans 6 to 146, the dot
        // 152 to 170 and the button 176 to 194.
        entry->setGeometry(QRectF(header.left(), header.top(), header.width() - 18 - 6 - 18 - 6, kHeaderHeight).toRect());
    }
}

void TaskChecklistView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The clickable areas are rebuilt with each paint; without this, areas of deleted or scrolled
    // rows would still react.
    taps_.clear();
    const Theme& t = theme();
    const QRectF r = QRectF(rect());
    const QColor primary = t.textPrimary.color(), secondary = t.textSecondary.color(), accent = t.accent.color();
    static const QList<TaskItem> none;
    // Without a store the empty list stands in, so the code below needs no separate case for the
    // items.
    const QList<TaskItem>& items = store_ ? store_->items() : none;

    if (tileSize() == WidgetSize::small) {
        const int done = store_ ? store_->completedCount() : 0;
        const double ratio = store_ ? store_->completionRatio() : 0;
        // Centres the ring (36), a gap (4) and the caption (11) as one block. The sum is halved in
        // integers, to 25: on a tile 100 high the ring starts at 25 and the caption at 65.
        const double top = r.center().y() - (36 + 4 + 11) / 2;
        const QRectF ring(r.center().x() - 18, top, 36, 36);
        // The pen is 4 wide and centred on the outline, so an inset of 2 keeps the stroke inside
        // the ring's square.
        const QRectF stroke = ring.adjusted(2, 2, -2, -2);
        p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(stroke);
        if (ratio > 0) {
            p.setPen(QPen(accent, 4, Qt::SolidLine, Qt::RoundCap));
            // QPainter counts angles in sixteenths of a degree, counterclockwise from three
            // o'clock. The arc starts at the top, and the negative span runs it clockwise: a ratio
            // of 0.5 gives -2880, half a turn.
            p.drawArc(stroke, 90 * 16, -int(ratio * 360 * 16));
        }
        TileText::drawLine(p, QRectF(ring.left(), ring.top() + 5, 36, 13), QString::number(done),
                           TileText::font(10, QFont::Bold), primary, Qt::AlignCenter);
        p.fillRect(QRectF(ring.center().x() - 6, ring.center().y(), 12, 0.5), QColor::fromRgbF(1, 1, 1, 0.15f));
        TileText::drawLine(p, QRectF(ring.left(), ring.center().y() + 1, 36, 11), QString::number(items.size()),
                           TileText::font(8), secondary, Qt::AlignCenter);
        TileText::drawLine(p, QRectF(r.left(), ring.bottom() + 4, r.width(), 11), QStringLiteral("Aufgaben"),
                           TileText::font(8, QFont::Bold), secondary, Qt::AlignCenter);
        return;
    }

    // Entry header: the field is a child widget; the priority dot and the add button are drawn.
    const QRectF header = headerRect();
    // Laid out from the right edge inwards; resizeEvent reserves the same widths for these two
    // when it places the field.
    const QRectF add(header.right() - 18, header.center().y() - 9, 18, 18);
    const QRectF menu(add.left() - 6 - 18, header.center().y() - 9, 18, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.08f));
    p.drawEllipse(menu);
    p.setBrush(TaskPriorities::color(priority_));
    p.drawEllipse(menu.center(), 5, 5);
    // The rectangle is captured by value because the click comes after this paint has ended; the
    // menu opens at its lower left corner.
    taps_.add(menu, [this, menu] { openPriorityMenu(menu.bottomLeft().toPoint()); });
    p.setBrush(accent);
    p.drawRoundedRect(add, 5, 5);
    Symbols::paint(p, add, sym("plus"), Qt::white, 10);
    taps_.add(add, [this] { submitTask(); });

    // The list, clipped to its area and scrolled.
    const QRectF list = listRect();
    // The wide tile leaves an empty list blank; the message is drawn on the large layout alone.
    if (items.isEmpty()) {
        if (large())
            TileText::drawLine(p, QRectF(list.left(), list.top() + 16, list.width(), 14),
                               QString::fromUtf8("Keine Aufgaben! \xF0\x9F\x8E\x89"),
                               TileText::font(10, QFont::DemiBold), secondary, Qt::AlignCenter);
        return;
    }
    p.save();
    p.setClipRect(list);
    const double gap = large() ? 5 : 4;
    double y = list.top() - scroll_;
    for (const TaskItem& task : items) {
        const QRectF row(list.left(), y, list.width(), kRowHeight);
        // Advanced before the visibility test, so that a skipped row still takes up its place.
        y += kRowHeight + gap;
        if (row.bottom() < list.top() || row.top() > list.bottom())
            continue;
        // The handlers keep the id rather than the reference into the list, which may have changed
        // by the time of the click.
        const QUuid id = task.id;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(1, 1, 1, task.isCompleted ? 0.02f : 0.04f));
        p.drawRoundedRect(row, 6, 6);
        p.setBrush(TaskPriorities::color(task.priority));
        p.drawRoundedRect(QRectF(row.left() + 4, row.center().y() - 7, 3, 14), 1, 1);
        const QRectF check(row.left() + 13, row.top(), 13, kRowHeight);
        Symbols::paint(p, check, task.isCompleted ? sym("checkmark.circle.fill") : sym("circle"),
                       task.isCompleted ? accent : t.textSecondary.color(0.7), 11);
        const QRectF remove(row.right() - 4 - 14, row.top(), 14, kRowHeight);
        Symbols::paint(p, remove, sym("xmark"), t.textSecondary.color(0.4), 8);
        QFont font = TileText::font(9, task.isCompleted ? QFont::Normal : QFont::Medium);
        font.setStrikeOut(task.isCompleted);
        // The title runs from 6 after the check mark to 6 before the remove mark, hence the 12.
        TileText::drawLine(p, QRectF(check.right() + 6, row.top(), remove.left() - check.right() - 12, kRowHeight),
                           task.title, font, task.isCompleted ? t.textSecondary.color(0.5) : primary);
        // The clip limits drawing but not clicks, so the areas are cut to the list by hand. A row
        // whose upper 15 units are scrolled out reacts on its lower 5; otherwise its hidden part
        // would lie over the header's field and buttons.
        const QRectF visibleCheck = check.intersected(list), visibleRemove = remove.intersected(list);
        if (!visibleCheck.isEmpty())
            taps_.add(visibleCheck, [this, id] {
                if (store_)
                    store_->toggleTask(id);
            });
        if (!visibleRemove.isEmpty())
            taps_.add(visibleRemove, [this, id] {
                if (store_)
                    store_->deleteTask(id);
            });
    }
    p.restore();
}

void TaskChecklistView::openPriorityMenu(const QPoint& at)
{
    auto* menu = new QMenu(this);
    // popup returns at once while the menu stays open, so the menu lives on the heap and deletes
    // itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSection(QStringLiteral("Priorität"));
    for (TaskPriority priority : TaskPriorities::kAll) {
        QPixmap dot(12, 12);
        dot.fill(Qt::transparent);
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(TaskPriorities::color(priority));
        painter.drawEllipse(QRectF(1, 1, 10, 10));
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        QAction* action = menu->addAction(QIcon(dot), TaskPriorities::rawText(priority));
        action->setCheckable(true);
        action->setChecked(priority == priority_);
        connect(action, &QAction::triggered, this, [this, priority] { setSelectedPriority(priority); });
    }
    menu->popup(mapToGlobal(at));
}

void TaskChecklistView::wheelEvent(QWheelEvent* event)
{
    // scrollBy gets the offset itself and the largest allowed value, 0 when the content fits. When
    // it returns false the event goes on to the base class.
    if (!TileScroll::scrollBy(scroll_, event, std::max(0.0, contentHeight() - listRect().height()))) {
        TileView::wheelEvent(event);
        return;
    }
    update();
    event->accept();
}
