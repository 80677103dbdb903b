/*
 * Shows the pinned apps as a centred grid of icons that ends in a plus cell, and launches, removes
 * or adds apps. The apps live in PinnedAppsStore; painting, hit testing and clicks read its list
 * anew, and the tile itself caches only icons. Cells are numbered in the store's order, and the
 * index equal to the number of apps is the plus cell. Changes go to the store, whose appsChanged
 * signal repaints the tile. The store may be null, which leaves just the plus cell.
 */
#include "Widgets/Desktop/AppLauncherWidget.h"

#include "Platform/Freedesktop/DesktopEntries.h"
#include "Services/Core/AppSettings.h"
#include "Services/Desktop/PinnedAppsStore.h"
#include "Theme/Colors.h"
#include "Theme/PopoverPlacement.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Desktop/DesktopContext.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cmath>

// ----------------------------------------------------------------------------------------------
// Descriptor

namespace {
// The launcher's own texts in the panel's language.
QString localized(const TileContext& env, const QString& english)
{
    return env.appSettings ? env.appSettings->localized(english) : english;
}
} // namespace

WidgetMetadata AppLauncherWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("launcher");
    m.displayName = QStringLiteral("App Launcher");
    m.symbol = sym("square.grid.2x2");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::wide;
    // No timed refresh is needed, as the store's signal brings the repaint.
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition AppLauncherWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<AppLauncherView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

AppLauncherView::AppLauncherView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                 QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    if (PinnedAppsStore* store = desktopOf(env).pinnedApps)
        connect(store, &PinnedAppsStore::appsChanged, this, qOverload<>(&QWidget::update));
    // The plus cell only emits addRequested(); this connection is what opens the chooser.
    connect(this, &AppLauncherView::addRequested, this, &AppLauncherView::pick);
}

void AppLauncherView::appeared()
{
    icons_.clear(); // entries may have changed while the tile was away
}

// Each column but the last is followed by a gap, so one gap is added to the width before dividing.
// If the minimum column were 40 and the gap 8, a width of 184 would give 192 / 48 = 4 columns. At
// least one column is returned, so cellRect() never divides by zero.
int AppLauncherView::columnCount(double width)
{
    return std::max(1, int(std::floor((width + kSpacing) / (kMinColumn + kSpacing))));
}

int AppLauncherView::cellCount() const
{
    return (desktopOf(env()).pinnedApps ? int(desktopOf(env()).pinnedApps->apps().size()) : 0) + 1;
}

// Columns share the width up to kMaxColumn, and what is left over is split between both sides.
// With 4 columns, cell 5 sits in row 1, column 1, both counted from 0. Painting and hit testing
// both use this, so they agree on where a cell is.
QRectF AppLauncherView::cellRect(int i) const
{
    const int columns = columnCount(width());
    const double column = std::min(kMaxColumn, (width() - kSpacing * (columns - 1)) / columns);
    const double gridWidth = columns * column + (columns - 1) * kSpacing;
    const double left = (width() - gridWidth) / 2;
    const int row = i / columns, col = i % columns;
    return QRectF(left + col * (column + kSpacing), row * (kIcon + kSpacing), column, kIcon);
}

// The gaps between cells belong to no cell and give -1, as does the space around the grid.
int AppLauncherView::cellAt(const QPointF& point) const
{
    for (int i = 0; i < cellCount(); ++i)
        if (cellRect(i).contains(point))
            return i;
    return -1;
}

// An empty icon is cached too, so a failed lookup is not repeated until the cache is cleared. A
// valid entry whose own icon is not found gets the generic program icon.
QIcon AppLauncherView::iconFor(const QString& path)
{
    auto it = icons_.find(path);
    if (it != icons_.end())
        return *it;
    QIcon icon;
    if (PinnedAppsStore* store = desktopOf(env()).pinnedApps) {
        const DesktopEntry& entry = store->entry(path);
        if (entry.valid) {
            icon = DesktopEntries::icon(entry.icon);
            if (icon.isNull())
                icon = DesktopEntries::icon(QStringLiteral("application-x-executable"));
        }
    }
    // Keeps the cache from growing without end: it is emptied once it holds more than 256 icons,
    // before the new one goes in.
    if (icons_.size() > 256)
        icons_.clear();
    icons_.insert(path, icon);
    return icon;
}

void AppLauncherView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const Theme& t = theme();
    PinnedAppsStore* store = desktopOf(env()).pinnedApps;
    const int apps = store ? int(store->apps().size()) : 0;
    // Rows below the tile's edge are cut by it, as a grid taller than its frame is.
    const auto fits = [this](const QRectF& cell) { return cell.top() < height(); };
    // Rows run downwards, so the first cell below the edge ends the loop; the ones after it are no
    // higher.
    for (int i = 0; i < apps; ++i) {
        const QRectF cell = cellRect(i);
        if (!fits(cell))
            break;
        const QRectF icon(cell.center().x() - kIcon / 2, cell.top(), kIcon, kIcon);
        const PinnedApp& app = store->apps()[i];
        const bool valid = store->entry(app.path).valid;
        const QIcon image = valid ? iconFor(app.path) : QIcon();
        if (!image.isNull()) {
            image.paint(&p, icon.toRect());
            continue;
        }
        // An entry without an icon shows a plain tile; one that does not read (moved, deleted or
        // broken) shows a warning and never runs.
        p.setPen(Qt::NoPen);
        p.setBrush(Colors::white(0.08));
        p.drawRoundedRect(icon, 7, 7);
        Symbols::paint(p, icon, valid ? sym("square.grid.2x2") : sym("exclamationmark.triangle.fill"),
                       t.textSecondary.color(), 15);
    }
    // The first index after the apps. When the apps fill the visible rows the plus cell falls
    // below the edge and is not drawn.
    const QRectF plus = cellRect(apps);
    if (fits(plus))
        Symbols::paint(p, QRectF(plus.center().x() - kIcon / 2, plus.top(), kIcon, kIcon), sym("plus"),
                       t.textSecondary.color(), 13);
}

void AppLauncherView::mousePressEvent(QMouseEvent* event)
{
    // In a preview the press never reaches click_ and goes to TileView instead.
    if (!isPreview() && click_.press(event, cellAt(event->position())))
        return;
    TileView::mousePressEvent(event);
}

void AppLauncherView::mouseReleaseEvent(QMouseEvent* event)
{
    // An empty result means the release is left to TileView. A result may still be -1 for a spot
    // outside the cells, which is why the index is checked again below.
    const std::optional<int> cell = click_.release(event, cellAt(event->position()));
    if (!cell) {
        TileView::mouseReleaseEvent(event);
        return;
    }
    PinnedAppsStore* store = desktopOf(env()).pinnedApps;
    if (*cell < 0 || !store)
        return;
    // An index below the number of apps launches that app; the only other cell is the plus cell.
    if (*cell < store->apps().size())
        store->launch(store->apps()[*cell]);
    else
        emit addRequested();
}

void AppLauncherView::contextMenuEvent(QContextMenuEvent* event)
{
    PinnedAppsStore* store = desktopOf(env()).pinnedApps;
    // Previews, gaps and the plus cell have no menu of their own and fall through to TileView.
    const int i = isPreview() ? -1 : cellAt(event->pos());
    if (!store || i < 0 || i >= store->apps().size()) {
        TileView::contextMenuEvent(event);
        return;
    }
    // The id is kept and not the index, because the list can change while the menu is open and the
    // index could then mean another app.
    const QUuid id = store->apps()[i].id;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once and the action runs later, so the pointer has to turn null if the
    // store is destroyed in between.
    QPointer<PinnedAppsStore> target(store);
    menu->addAction(QStringLiteral("Remove"), this, [target, id] {
        if (target)
            target->remove(id);
    });
    menu->popup(event->globalPos());
}

bool AppLauncherView::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int i = cellAt(help->pos());
        PinnedAppsStore* store = desktopOf(env()).pinnedApps;
        if (store && i >= 0) {
            // Names come from files: shown as plain text, never as markup.
            const QString text = i < store->apps().size() ? store->apps()[i].name : localized(env(), QStringLiteral("Add app"));
            QToolTip::showText(help->globalPos(), QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped()),
                               this);
        } else {
            // Ignoring the event lets Qt offer the tooltip to the parent widget, even though true
            // is returned.
            QToolTip::hideText();
            e->ignore();
        }
        return true;
    }
    return TileView::event(e);
}

// Opens the chooser and returns at once; the chosen file arrives later through fileSelected.
// Without a store there is nowhere to add an app, so no chooser opens.
void AppLauncherView::pick()
{
    QPointer<PinnedAppsStore> store(desktopOf(env()).pinnedApps);
    if (!store)
        return;
    // The chooser belongs to no tile (the panel may collapse and take the tile away while it is
    // open) but to the panel's window, over which it stands.
    auto* chooser = new QFileDialog(nullptr, localized(env(), QStringLiteral("Add app")),
                                    DesktopEntries::applicationsFolder(desktopOf(env()).systemDataFolders),
                                    localized(env(), QStringLiteral("Applications (*.desktop)")));
    // The program's own chooser, never the desktop's: a window of another toolkit or program is no
    // dialog of the panel (it would not stand over it, or keep it open and the keyboard with it).
    chooser->setOption(QFileDialog::DontUseNativeDialog);
    PopoverPlacement::standAbovePanel(chooser, this);
    // The chooser is created without a parent, so it has to delete itself when closed.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setWindowModality(Qt::ApplicationModal);
    // The store is the connection's context, not the tile: a choice is still added after the tile
    // has gone, and the connection ends if the store is destroyed.
    connect(chooser, &QFileDialog::fileSelected, store, [store](const QString& chosen) {
        if (store && !chosen.isEmpty())
            store->add(QUrl::fromLocalFile(chosen));
    });
    chooser->show();
}
