/*
 * Shows one page of placed widgets as child tiles on a six-column grid and paints what lies under
 * them: empty cells, tiles on their way in and the drop marker. Layout and flip signals both lead
 * to rebuild(), which matches tiles to the store's instances by id, then creates, glides or drops
 * them. A new tile may stay hidden while paintEvent draws a growing picture of it, until
 * finishEntrance() shows the real widget. A drag runs from startDrag() through the enter and move
 * events to performDrop(), which asks the store for the move, and endDrag() clears whatever a
 * cancelled drag leaves.
 */
#include "Widgets/Grid/WidgetGridView.h"

#include "Platform/WindowSystem/Pointer.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Theme/PaintCache.h"

#include "Theme/Colors.h"
#include "Widgets/Kit/TileInteraction.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/SnapshotFade.h"
#include "Theme/Spring.h"
#include "Widgets/Grid/GridStore.h"
#include "Widgets/Grid/WidgetTileView.h"

#include <QTimer>
#include <QVarLengthArray>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

WidgetGridView::WidgetGridView(const TileContext& env, int page, double tileInset, QWidget* parent)
    : QWidget(parent), env_(env), page_(page), inset_(tileInset)
{
    setAcceptDrops(true);
    connect(env_.gridStore, &GridStore::layoutChanged, this, &WidgetGridView::rebuild);
    connect(env_.interaction, &TileInteraction::flippedWidgetIDChanged, this, &WidgetGridView::rebuild);
    // The signals above report later changes only, so the first set of tiles is built here.
    rebuild();
}

WidgetTileView* WidgetGridView::tile(const QUuid& id) const
{
    return tiles_.value(id);
}

QSize WidgetGridView::sizeHint() const
{
    return QSize(static_cast<int>(GridMetrics::gridWidth()), static_cast<int>(gridHeight(rows_)));
}

// A flipped one-row tile grows by 110 points and slides up just far enough to end inside the grid.
// If the grid is shorter than the tile, the upper bound falls below `inset` and std::max pins the
// top there, so the excess runs off the bottom.
QRectF WidgetGridView::tileRect(const WidgetInstance& i, double inset, bool flipped, int rows)
{
    const int w = colSpan(i.size), h = rowSpan(i.size);
    double height = span(h) - 2 * inset;
    double top = kStep * i.row + inset;
    if (flipped && h == 1) {
        height += 110;
        top = std::max(inset, std::min(top, gridHeight(rows) - inset - height));
    }
    return QRectF(kStep * i.col + inset, top, span(w) - 2 * inset, height);
}

QSet<GridCell> WidgetGridView::occupiedCells(const std::vector<WidgetInstance>& instances)
{
    QSet<GridCell> out;
    for (const WidgetInstance& i : instances) {
        if (!i.isPlaced())
            continue;
        for (int dx = 0; dx < colSpan(i.size); ++dx)
            for (int dy = 0; dy < rowSpan(i.size); ++dy)
                out.insert(GridCell{i.col + dx, i.row + dy});
    }
    return out;
}

// The cell under a point, pulled back so that a tile of `size` still fits in 6 columns by 8 rows.
// With a step of 86 and a 2×1 tile, (500, 100) gives column 5, limited to 6 − 2 = 4, and row 1.
// Without a size it counts as one cell.
GridCell WidgetGridView::cellFor(const QPointF& p, std::optional<WidgetSize> size, double step)
{
    const int w = size ? colSpan(*size) : 1;
    const int h = size ? rowSpan(*size) : 1;
    auto floorCell = [](double v) {
        // NaN would pass through std::clamp, and casting it or a huge double to int is undefined,
        // hence this test and the ±1e6 limit before the cast.
        if (!std::isfinite(v))
            return 0;
        return static_cast<int>(std::clamp(std::floor(v), -1e6, 1e6));
    };
    const int col = std::min(std::max(floorCell(p.x() / step), 0), 6 - w);
    const int row = std::min(std::max(floorCell(p.y() / step), 0), 8 - h);
    return GridCell{col, row};
}

// Four points of slack surround the grid: with a step of 86 the right limit is 6 × 86 + 4 = 520,
// so x = 518 still keeps the target.
bool WidgetGridView::exitClearsTarget(const QPointF& p, int rows, double step)
{
    return p.x() < -4 || p.x() > 6 * step + 4 || p.y() < -4 || p.y() > rows * step + 4;
}

// Checks against the full 8 rows, not the rows currently displayed. The dragged widget is left
// out, so a tile may be moved to a place that overlaps its own old one.
bool WidgetGridView::placeIsFree(const GridLayout& layout, int page, const std::optional<QUuid>& dragged,
                                 const GridCell& c, WidgetSize size)
{
    const int w = colSpan(size), h = rowSpan(size);
    if (c.col < 0 || c.row < 0 || c.col + w > 6 || c.row + h > 8)
        return false;
    for (const WidgetInstance& o : layout.instances) {
        if (o.page != page || !o.isPlaced() || (dragged && o.id == *dragged))
            continue;
        // Spans are half-open, so touching edges do not collide: a neighbour at column 2, two
        // wide, ends at 4, and a candidate at column 4 passes. The wider type keeps the sums from
        // overflowing on extreme stored positions.
        const long long c2 = o.col, r2 = o.row, w2 = colSpan(o.size), h2 = rowSpan(o.size);
        if (c.row < r2 + h2 && c.col < c2 + w2 && c2 < c.col + w && r2 < c.row + h)
            return false;
    }
    return true;
}

std::optional<WidgetSize> WidgetGridView::draggedSize() const
{
    if (!draggingID_)
        return std::nullopt;
    return env_.gridStore->size(*draggingID_);
}

// Safe to run repeatedly: tiles are keyed by widget id, so unchanged widgets keep their tile and
// its state. rows_ must be refreshed first, because tileRect() and sizeHint() both depend on it.
void WidgetGridView::rebuild()
{
    const auto instances = env_.gridStore->instances(page_);
    rows_ = env_.gridStore->displayRows(page_);
    occupied_ = occupiedCells(instances);
    QSet<QUuid> seen;
    for (const WidgetInstance& i : instances) {
        if (!i.isPlaced())
            continue;
        seen.insert(i.id);
        QPointer<WidgetTileView> tile = tiles_.value(i.id);
        // A move, a new size or new settings keep the tile; it glides to its new place.
        if (tile)
            tile->setInstance(i);
        const bool flipped = env_.interaction->flippedWidgetID() == i.id;
        const QRect target = tileRect(i, inset_, flipped, rows_).toAlignedRect();
        if (!tile) {
            tile = new WidgetTileView(env_, i, this);
            connect(tile, &WidgetTileView::dragStarted, this, &WidgetGridView::startDrag);
            tiles_.insert(i.id, tile);
            tile->setTargetSize(target.size());
            tile->setGeometry(target);
            // In a visible grid the tile enters at once; in one not yet shown that has
            // entersOnShow_ set it waits hidden for showEvent(); otherwise, or with reduced
            // motion, it simply shows.
            const bool motion = !AppearanceSettings::reducesMotion(env_.appearance);
            if (motion && isVisible())
                appear(tile, i);
            else if (motion && entersOnShow_ && !shownOnce_)
                tile->hide(); // comes in when the grid shows
            else
                tile->show();
        } else {
            tile->setTargetSize(target.size());
            glide(tile, target);
        }
    }
    // The turned tile stands above every neighbour, also above tiles built after it.
    if (const auto flippedID = env_.interaction->flippedWidgetID())
        if (WidgetTileView* t = tiles_.value(*flippedID))
            t->raise();
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        if (!seen.contains(it.key())) {
            // Dropping the entry is what cancels an entrance: its pending timer or running spring
            // looks the id up, finds nothing and stops.
            entering_.remove(it.key());
            // Deferred deletion lets a tile whose own handler led to this rebuild return from it
            // first.
            if (*it)
                (*it)->deleteLater();
            it = tiles_.erase(it);
        } else {
            ++it;
        }
    }
    updateGeometry();
    setFixedSize(sizeHint());
    update();
}

void WidgetGridView::glide(WidgetTileView* tile, const QRect& target)
{
    // Each tile has at most one glide spring, found by name among its direct children and deleted
    // along with it.
    auto* spring = tile->findChild<SpringAnimator*>(QStringLiteral("glide"), Qt::FindDirectChildrenOnly);
    // While a spring runs, the geometry can match the new target merely in passing, so only a
    // resting tile may be skipped.
    if (tile->geometry() == target && !(spring && spring->isRunning()))
        return;
    if (!isVisible() || AppearanceSettings::reducesMotion(env_.appearance)) {
        const QRect old = tile->geometry();
        tile->setGeometry(target);
        // What the tile covered before (a turned tile's taller side) is painted again at once.
        update(old.united(target));
        return;
    }
    if (!spring) {
        spring = new SpringAnimator(env_.appearance, tile);
        spring->setObjectName(QStringLiteral("glide"));
    }
    // Starts from the current geometry, not the last target, so a change in mid-glide continues
    // from where the tile is seen.
    const QRectF from(tile->geometry());
    const QRectF to(target);
    QPointer<WidgetTileView> guard(tile);
    QPointer<WidgetGridView> self(this);
    spring->animate(0, 1, 0.3, 0.84, [guard, self, from, to](double t) {
        if (!guard)
            return;
        const QRect old = guard->geometry();
        guard->setGeometry(Interpolation::lerp(from, to, t).toAlignedRect());
        // Every step paints again the part of the grid the tile left: a tile turning back from
        // its taller settings side leaves no strip of it behind.
        if (self)
            self->update(old.united(guard->geometry()));
    });
}

// The entrance plays on the first show only. Tiles that rebuild() left hidden are started here,
// and those already in entering_ are not started twice.
void WidgetGridView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (!entersOnShow_)
        return;
    for (const WidgetInstance& i : env_.gridStore->instances(page_))
        if (WidgetTileView* t = tiles_.value(i.id); t && t->isHidden() && !entering_.contains(i.id))
            appear(t, i);
}

void WidgetGridView::appear(WidgetTileView* tile, const WidgetInstance& instance)
{
    // No effect on the tile's widgets: the grid paints one picture of the tile per step, and the
    // tile (with its timers and work) starts when it is there.
    tile->hide();
    // The callbacks carry the id, not a reference into entering_, since entries can be removed or
    // moved between steps.
    const QUuid id = instance.id;
    entering_.insert(id, Entrance{tile, QPixmap(), 0, instance});
    // Staggers tiles in reading order, 30 ms per cell: row 1, column 2 waits 30 × (6 + 2) = 240
    // ms. Negative positions count as 0.
    const int delayMs = static_cast<int>(30 * (6 * std::max(instance.row, 0) + std::max(instance.col, 0)));
    QTimer::singleShot(delayMs, this, [this, id] {
        auto it = entering_.find(id);
        if (it == entering_.end())
            return;
        if (!it->tile) {
            entering_.erase(it);
            return;
        }
        // Taken when the delay ends, so changes made to the tile while it waited are in the
        // picture.
        it->picture = SnapshotFade::picture(it->tile);
        auto* spring = new SpringAnimator(env_.appearance, it->tile);
        spring->animate(0, 1, 0.35, 0.7, [this, id, spring](double t) {
            auto e = entering_.find(id);
            if (e == entering_.end()) {
                spring->stop();
                spring->deleteLater();
                return;
            }
            e->progress = t;
            if (e->tile)
                update(e->tile->geometry().adjusted(-4, -4, 4, 4));
            // The step that finds the spring stopped is the last one and hands over to the real
            // tile. The spring is deleted later because this code runs inside its own callback.
            if (!spring->isRunning()) {
                finishEntrance(id);
                spring->deleteLater();
            }
        });
    });
}

// Takes the entry out before showing the tile, so the next repaint no longer draws the picture
// beneath it. Harmless when the tile has been deleted meanwhile.
void WidgetGridView::finishEntrance(const QUuid& id)
{
    const Entrance e = entering_.take(id);
    if (e.tile) {
        e.tile->show();
        // The tile may have been turned while it was still coming in.
        if (env_.interaction->flippedWidgetID() == id)
            e.tile->raise();
        update(e.tile->geometry().adjusted(-4, -4, 4, 4));
    }
}

namespace {
// The look of an empty cell of `side` points (a size or two, idle and active, a few KiB each).
const QImage& emptyCellPicture(double side, qreal dpr, bool active)
{
    static KeptPictures cells(8);
    // The key must hold everything the drawing depends on; a new input left out of it would bring
    // back a picture made for other values.
    return cells.picture(paintKey(side, dpr, active), QSizeF(side, side), dpr, [&](QPainter& g) {
        g.setBrush(QColor::fromRgbF(1, 1, 1, active ? 0.06 : 0.025));
        g.setPen(QPen(QColor::fromRgbF(1, 1, 1, active ? 0.14 : 0.05), 1));
        g.drawRoundedRect(QRectF(0, 0, side, side).adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
    });
}
} // namespace

void WidgetGridView::paintEvent(QPaintEvent* event)
{
    const bool active = draggingID_.has_value();
    // Every empty cell looks the same: one picture of a cell (kept for the process, a few KiB) is
    // placed on each cell the repaint reaches. A repaint inside a tile (a ring's or a number's
    // frame) reaches none, and with no tile coming in nor a drag under way the grid has nothing
    // to draw there: it does not start a painter.
    const QRect exposed = event->rect();
    // 36 is only the inline capacity; further cells move the list to the heap.
    QVarLengthArray<QPointF, 36> cells;
    for (int row = 0; row < rows_; ++row) {
        for (int col = 0; col < 6; ++col) {
            if (occupied_.contains(GridCell{col, row}))
                continue;
            const QRectF r(kStep * col + inset_, kStep * row + inset_, kCell - 2 * inset_, kCell - 2 * inset_);
            // Rounded outward, so a cell touching the exposed area by a fraction of a pixel is
            // still drawn.
            if (r.toAlignedRect().intersects(exposed))
                cells.push_back(r.topLeft());
        }
    }
    if (cells.isEmpty() && entering_.isEmpty() && !(target_ && draggedSize()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!cells.isEmpty()) {
        const QImage& cell = emptyCellPicture(kCell - 2 * inset_, devicePixelRatioF(), active);
        for (const QPointF& at : cells)
            p.drawImage(at, cell);
    }
    for (const Entrance& e : std::as_const(entering_)) {
        // During its delay a tile has no picture yet, and its cells already count as occupied, so
        // the place stays blank until it starts.
        if (!e.tile || e.picture.isNull() || e.progress <= 0)
            continue;
        // Grows from 85 % about the middle of its top edge while it fades in.
        const QRectF full(e.tile->geometry());
        // At progress 0.5 the scale is 0.925: a 160-point-wide tile is drawn 148 wide, 6 in from
        // each side. The spring may pass 1, so the opacity below is clamped while the size follows
        // it.
        const double scale = 0.85 + 0.15 * e.progress;
        const QRectF r(full.center().x() - full.width() * scale / 2, full.top(), full.width() * scale,
                       full.height() * scale);
        p.setOpacity(std::clamp(e.progress, 0.0, 1.0));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(r, e.picture, QRectF(e.picture.rect()));
        p.setOpacity(1);
    }
    const auto size = draggedSize();
    if (target_ && size) {
        // Green when the drop would fit, red when it would overlap another widget.
        const bool free = placeIsFree(env_.gridStore->layout(), page_, draggingID_, *target_, *size);
        const QColor c = free ? QColor(52, 199, 89) : QColor(255, 59, 48);
        const QRectF r(kStep * target_->col, kStep * target_->row, span(colSpan(*size)), span(rowSpan(*size)));
        QColor fill = c, edge = c;
        fill.setAlphaF(0.16);
        edge.setAlphaF(0.75);
        QPen pen(edge, 1.5);
        // Dash lengths are counted in pen widths; dividing by 1.5 gives 4 points drawn and 3 left
        // open.
        pen.setDashPattern({4 / 1.5, 3 / 1.5});
        p.setPen(pen);
        p.setBrush(fill);
        p.drawRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 15, 15);
    }
}

void WidgetGridView::beginDrag(const QUuid& id)
{
    draggingID_ = id;
    env_.interaction->setDragging(true);
    update();
}

// Needs draggingID_ to be set already, as the dragged size decides how far from the right and
// bottom edges the target is held.
void WidgetGridView::updateTarget(const QPointF& point)
{
    target_ = cellFor(point, draggedSize());
    update();
}

void WidgetGridView::exitAt(const QPointF& point)
{
    if (exitClearsTarget(point, env_.gridStore->displayRows(page_)))
        target_.reset();
    update();
}

// Works out the cell from the drop point itself, not from target_. The drag state is cleared even
// when the store refuses the move; the result tells whether it was made.
bool WidgetGridView::performDrop(const QPointF& point)
{
    bool moved = false;
    if (draggingID_) {
        const GridCell cell = cellFor(point, draggedSize());
        moved = env_.gridStore->place(*draggingID_, cell.col, cell.row);
    }
    target_.reset();
    draggingID_.reset();
    env_.interaction->setDragging(false);
    update();
    return moved;
}

// Does nothing after a completed drop, which has already cleared both values, so startDrag() can
// call it however the drag ended.
void WidgetGridView::endDrag()
{
    if (!draggingID_ && !target_)
        return;
    target_.reset();
    draggingID_.reset();
    env_.interaction->setDragging(false);
    update();
}

void WidgetGridView::startDrag(WidgetTileView* tile)
{
    const QUuid id = tile->instance().id;
    beginDrag(id);
    QPointer<WidgetGridView> self(this);
    auto* drag = new QDrag(tile);
    auto* mime = new QMimeData;
    mime->setText(id.toString(QUuid::WithoutBraces).toUpper());
    // Drop handling here tests only for the presence of this format; which widget moves comes from
    // draggingID_.
    mime->setData(QString::fromLatin1(kTileMime), id.toByteArray(QUuid::WithoutBraces));
    drag->setMimeData(mime);
    // An invisible pixel stands in for the drag picture, leaving the painted target as the visible
    // feedback.
    QPixmap clear(1, 1);
    clear.fill(Qt::transparent);
    drag->setPixmap(clear);
    // exec() handles events until the drag ends, and the grid can be destroyed in that time, so it
    // is reached through the guarded pointer afterwards.
    drag->exec(Qt::MoveAction);
    if (self)
        self->endDrag();
}

void WidgetGridView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only a tile drag that started in this grid moves anything.
    if (!draggingID_ || !event->mimeData()->hasFormat(QString::fromLatin1(kTileMime))) {
        event->ignore();
        return;
    }
    updateTarget(event->position());
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

// The format was tested on entering, so here only the drag's origin is checked.
void WidgetGridView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!draggingID_) {
        event->ignore();
        return;
    }
    updateTarget(event->position());
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void WidgetGridView::dragLeaveEvent(QDragLeaveEvent*)
{
    // The leave carries no position: where the pointer is now says which way the drag went.
    if (env_.pointer)
        exitAt(mapFromGlobal(ScreenCoordinates::pointToQt(env_.pointer->location())));
    else
        update();
}

void WidgetGridView::dropEvent(QDropEvent* event)
{
    if (!draggingID_ || !event->mimeData()->hasFormat(QString::fromLatin1(kTileMime))) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    performDrop(event->position());
}

void WidgetGridView::mouseReleaseEvent(QMouseEvent* event)
{
    // A tap on the grid's free space is a tap on the panel's background.
    event->ignore();
}
