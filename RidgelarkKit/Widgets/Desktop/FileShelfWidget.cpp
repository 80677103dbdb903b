/*
 * Shows the shelf store's files as rows and turns mouse input on them into actions. A press
 * remembers its row; from there either a long enough move starts a file drag, or a release on the
 * same row removes, shares or reveals the file. Drops go the other way, into the store, whose
 * change signal clamps the scroll offset and repaints. Painting and hit testing use the same row,
 * share and remove rectangles, which already include the scroll offset, so they agree at any
 * scroll position. The store and the file actions may both be null.
 */
#include "Widgets/Desktop/FileShelfWidget.h"

#include "Platform/Files/FileActions.h"
#include "Services/Desktop/ShelfStore.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Desktop/DesktopContext.h"
#include "Widgets/Kit/TileInteraction.h"
#include "Widgets/Kit/TileScroll.h"
#include "Widgets/Kit/TileText.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>

// ----------------------------------------------------------------------------------------------
// Descriptor

WidgetMetadata FileShelfWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("shelf");
    m.displayName = QStringLiteral("File Shelf");
    m.symbol = sym("tray.full");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition FileShelfWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<FileShelfView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

namespace {
QString fileName(const QString& path)
{
    // A path ending in a slash has an empty file name; the whole path is shown then, so the row is
    // never blank for it.
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}
} // namespace

FileShelfView::FileShelfView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                             QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    if (!isPreview())
        setAcceptDrops(true);
    // Removing items can leave the offset beyond the new end, so it is clamped before the repaint.
    if (ShelfStore* store = desktopOf(env).shelf)
        connect(store, &ShelfStore::itemsChanged, this, [this] {
            clampScroll();
            update();
        });
}

QRectF FileShelfView::rowRect(int i) const
{
    // In tile coordinates, with the scroll taken off: at offset 10, row 2 starts at 2 * 26 - 10 =
    // 42. Rows above the view get a negative top.
    return QRectF(0, i * (kRowHeight + kRowSpacing) - scroll_, width(), kRowHeight);
}

QRectF FileShelfView::removeRect(int i) const
{
    const QRectF row = rowRect(i);
    // A 16-point square, 4 in from the right edge and centred in the 22-point row by the 3 above
    // it. In a tile 200 wide it spans 180 to 196, and the share square 20 to its left spans 160 to
    // 176.
    return QRectF(row.right() - 4 - 16, row.top() + 3, 16, 16);
}

QRectF FileShelfView::shareRect(int i) const
{
    return removeRect(i).translated(-20, 0);
}

int FileShelfView::rowAt(const QPointF& point) const
{
    const ShelfStore* store = desktopOf(env()).shelf;
    if (!store)
        return -1;
    // A point in the gap between two rows belongs to neither and gives -1.
    for (int i = 0; i < store->items().size(); ++i)
        if (rowRect(i).contains(point))
            return i;
    return -1;
}

double FileShelfView::contentHeight() const
{
    const int count = desktopOf(env()).shelf ? int(desktopOf(env()).shelf->items().size()) : 0;
    // Three rows take 3 * 22 + 2 * 4 = 74. The empty case is separate because the gap count would
    // be -1.
    return count > 0 ? count * kRowHeight + (count - 1) * kRowSpacing : 0;
}

void FileShelfView::clampScroll()
{
    // The inner max keeps the upper limit at zero when all rows fit; std::clamp requires that it
    // is not below the lower one.
    scroll_ = std::clamp(scroll_, 0.0, std::max(0.0, contentHeight() - height()));
}

void FileShelfView::resizeEvent(QResizeEvent* event)
{
    TileView::resizeEvent(event);
    // A taller tile has a smaller largest offset, so the old one may now be too big.
    clampScroll();
}

QIcon FileShelfView::iconFor(const QString& path)
{
    auto it = icons_.find(path);
    if (it != icons_.end())
        return *it;
    // The cache is emptied whole once it holds more than 512 paths, which bounds it without
    // tracking use. The rows still in view are looked up again at the next paint.
    if (icons_.size() > 512)
        icons_.clear();
    const QIcon icon = desktopOf(env()).fileActions ? desktopOf(env()).fileActions->icon(path) : QIcon();
    icons_.insert(path, icon);
    return icon;
}

void FileShelfView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = theme();
    const QRectF bounds = rect();
    const ShelfStore* store = desktopOf(env()).shelf;
    // Has to live as long as the function, since the list below may be a reference to it.
    const QList<ShelfItem> none;
    const QList<ShelfItem>& items = store ? store->items() : none;

    if (items.isEmpty()) {
        const double symbol = 18, gap = 4, label = 14;
        const double top = bounds.center().y() - (symbol + gap + label) / 2;
        Symbols::paint(p, QRectF(bounds.left(), top, bounds.width(), symbol + 2), sym("tray.and.arrow.down"),
                       t.textSecondary.color(), symbol);
        TileText::drawLine(p, QRectF(bounds.left(), top + symbol + gap, bounds.width(), label),
                           QStringLiteral("Drop files here"), TileText::font(11), t.textSecondary.color(), Qt::AlignCenter);
    } else {
        p.save();
        p.setClipRect(bounds);
        const QFont nameFont = TileText::font(11);
        for (int i = 0; i < items.size(); ++i) {
            const QRectF row = rowRect(i);
            if (row.bottom() < 0 || row.top() > height())
                continue;
            const QRectF icon(row.left() + 4, row.center().y() - 9, 18, 18);
            iconFor(items[i].path).paint(&p, icon.toRect());
            const QRectF share = shareRect(i);
            // The name gets what lies between the icon and the share button, less 6 on each side.
            // In a tile 200 wide the icon ends at 22 and share starts at 160, so the name runs
            // from 28 to 154.
            const QRectF name(icon.right() + 6, row.top(), share.left() - 6 - icon.right() - 6, row.height());
            TileText::drawLine(p, name, fileName(items[i].path), nameFont, t.textPrimary.color());
            Symbols::paint(p, share, sym("square.and.arrow.up"), t.textSecondary.color(), 11);
            Symbols::paint(p, removeRect(i), sym("xmark.circle.fill"), t.textSecondary.color(), 11);
        }
        p.restore();
    }

    QPainterPath frame;
    // Inset by 1 because the 2-point pen is centred on the path; drawn on the edge itself, half of
    // the line would be cut off. The line is transparent unless an accepted drag is over the tile.
    frame.addRoundedRect(bounds.adjusted(1, 1, -1, -1), 12, 12);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(targeted_ ? t.accent.color() : QColor(Qt::transparent), 2));
    p.drawPath(frame);
}

void FileShelfView::mousePressEvent(QMouseEvent* event)
{
    // Forgotten first, so a press with another button or on empty space cannot leave an earlier
    // row armed for a drag or click.
    pressedRow_ = -1;
    if (event->button() != Qt::LeftButton || isPreview()) {
        TileView::mousePressEvent(event);
        return;
    }
    pressedRow_ = rowAt(event->position());
    pressedAt_ = event->position();
    if (pressedRow_ < 0)
        TileView::mousePressEvent(event);
}

void FileShelfView::mouseMoveEvent(QMouseEvent* event)
{
    ShelfStore* store = desktopOf(env()).shelf;
    // The row is checked against the current list, which may have shrunk since the press. Moves
    // shorter than the system's drag distance leave the press armed, so a slightly shaky click is
    // still a click.
    if (pressedRow_ < 0 || !store || pressedRow_ >= store->items().size()
        || (event->position() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) {
        TileView::mouseMoveEvent(event);
        return;
    }
    // Dragged out of the panel, the row is the file itself.
    const QString path = store->items()[pressedRow_].path;
    // Disarmed before the drag starts, so a release arriving after it does not count as a click on
    // the row.
    pressedRow_ = -1;
    auto* drag = new QDrag(this);
    drag->setMimeData(FileActions::mimeData(path));
    drag->setPixmap(iconFor(path).pixmap(32, 32));
    // The panel stays open while a drag runs; the interaction outlives this tile.
    TileInteraction* interaction = env().interaction;
    if (interaction)
        interaction->setDragging(true);
    // Runs its own event loop until the drag ends, and the tile may be destroyed meanwhile; after
    // it only the local interaction pointer is used, no member. Offering copy and link but not
    // move tells the target that the shelf's file stays where it is.
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    if (interaction)
        interaction->setDragging(false);
}

void FileShelfView::mouseReleaseEvent(QMouseEvent* event)
{
    const int row = pressedRow_;
    pressedRow_ = -1;
    ShelfStore* store = desktopOf(env()).shelf;
    // A click counts only if the release is on the row that was pressed and the row still exists.
    if (row < 0 || !store || row >= store->items().size() || rowAt(event->position()) != row) {
        TileView::mouseReleaseEvent(event);
        return;
    }
    // Copied, because removing the item changes the list it comes from.
    const ShelfItem item = store->items()[row];
    if (removeRect(row).contains(event->position())) {
        store->remove(item.id);
    } else if (shareRect(row).contains(event->position())) {
        share(item.path, event->globalPosition().toPoint());
    } else {
        if (desktopOf(env()).fileActions)
            desktopOf(env()).fileActions->reveal(item.path);
        emit revealed(item.path);
    }
}

void FileShelfView::share(const QString& path, const QPoint& at)
{
    FileActions* actions = desktopOf(env()).fileActions;
    if (!actions)
        return;
    // The desktop has no sharing sheet: the file goes on the clipboard, or to an application the
    // user picks in the desktop's chooser.
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu deletes itself on closing, and its actions hold the
    // path by value because this call is over by the time one is chosen.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Copy"), this, [actions, path] { actions->copyToClipboard(path); });
    if (actions->canOpenWith())
        menu->addAction(QStringLiteral("Open With\u2026"), this, [actions, path] { actions->openWith(path); });
    menu->popup(at);
}

void FileShelfView::wheelEvent(QWheelEvent* event)
{
    // A notch moves one row; at either end the turn goes on to the panel.
    const double before = scroll_;
    // The offset is changed in place, so comparing it with the value before tells whether the turn
    // moved anything.
    TileScroll::scrollBy(scroll_, event, std::max(0.0, contentHeight() - height()), kRowHeight + kRowSpacing);
    if (scroll_ != before) {
        update();
        event->accept();
    } else {
        TileView::wheelEvent(event);
    }
}

void FileShelfView::dragEnterEvent(QDragEnterEvent* event)
{
    // The tile's own rows are refused, so dragging a row back onto the shelf does not add it
    // again. The highlight is set only after the drop has been accepted.
    if (!event->mimeData()->hasUrls() || event->source() == this || !FileActions::acceptFilesDrop(event)) {
        event->ignore();
        return;
    }
    targeted_ = true;
    update();
}

void FileShelfView::dragMoveEvent(QDragMoveEvent* event)
{
    // Every move proposes the source's action again (a modifier may ask for a move).
    if (!event->mimeData()->hasUrls() || event->source() == this || !FileActions::acceptFilesDrop(event))
        event->ignore();
}

void FileShelfView::dragLeaveEvent(QDragLeaveEvent* event)
{
    targeted_ = false;
    update();
    TileView::dragLeaveEvent(event);
}

void FileShelfView::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight is cleared here, before the checks
    // that may refuse the files.
    targeted_ = false;
    update();
    if (!event->mimeData()->hasUrls() || event->source() == this || !FileActions::acceptFilesDrop(event)) {
        event->ignore();
        return;
    }
    if (ShelfStore* store = desktopOf(env()).shelf)
        for (const QUrl& url : event->mimeData()->urls())
            store->add(url); // the store keeps local files only
}
