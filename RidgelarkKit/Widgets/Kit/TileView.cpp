/*
 * Keeps the state of a tile: whether it counts as shown, whether it is connected to the shared
 * tick, and which windows close with it. Show and hide events as well as bringOn() and takeOff()
 * pass through setShown(), which connects or drops the tick first and calls the subclass hooks
 * afterwards. Theme, time and options are looked up on each call from the context or the instance,
 * with a fallback where the store, clock or entry is absent.
 */
#include "Widgets/Kit/TileView.h"

#include "Theme/Theme.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "Platform/Time/WallClock.h"

#include <utility>

TileView::TileView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent)
    : QWidget(parent), env_(env), size_(size), instance_(std::move(instance))
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (env_.themeStore)
        connect(env_.themeStore, &ThemeStore::currentChanged, this, [this] {
            themeChanged();
            update();
        });
}

TileView::~TileView() = default;

const Theme& TileView::theme() const
{
    return currentTheme(env_.themeStore);
}

QDateTime TileView::now() const
{
    return env_.tickCoordinator ? env_.tickCoordinator->now() : clockNow();
}

QDateTime TileView::clockNow() const
{
    return env_.clock ? env_.clock->now() : QDateTime();
}

QTimeZone TileView::timeZone() const
{
    return env_.clock ? env_.clock->timeZone() : QTimeZone::utc();
}

QDateTime TileView::local(const QDateTime& at) const
{
    return at.isValid() ? at.toTimeZone(timeZone()) : at;
}

QString TileView::option(const QString& key, const QString& fallback) const
{
    return option(instance_, key, fallback);
}

QString TileView::option(const std::optional<WidgetInstance>& instance, const QString& key, const QString& fallback)
{
    if (instance && instance->settings) {
        const auto it = instance->settings->find(key);
        if (it != instance->settings->end())
            return it->second;
    }
    return fallback;
}

void TileView::setInstance(const WidgetInstance& instance)
{
    if (instance_ && *instance_ == instance)
        return;
    instance_ = instance;
    instanceChanged();
    update();
}

void TileView::setTicking(bool on)
{
    ticking_ = on;
    followTick();
    // The first state is there at once, also for a tile drawn without being shown.
    if (on)
        tick(now());
}

void TileView::updateWhenChanged(std::size_t drawn)
{
    // drawn_ starts empty, so the first digest always repaints, even one of 0.
    if (drawn_ == drawn)
        return;
    drawn_ = drawn;
    update();
}

void TileView::followTick()
{
    // The tick needs all three conditions. The connection handle doubles as the state, so a
    // repeated call neither connects twice nor disconnects twice.
    const bool want = ticking_ && shown_ && env_.tickCoordinator;
    if (want && !tickConnection_) {
        tickConnection_ = connect(env_.tickCoordinator, &TickCoordinator::nowChanged, this,
                                  [this] { tick(env_.tickCoordinator->now()); });
    } else if (!want && tickConnection_) {
        disconnect(tickConnection_);
        tickConnection_ = {};
    }
}

void TileView::setShown(bool shown)
{
    // A tile brought on early gets its real show event later; it stops here, so appeared() does
    // not run a second time.
    if (shown_ == shown)
        return;
    shown_ = shown;
    followTick();
    if (shown) {
        // Ticks missed while hidden are made up for at once, and before appeared(), so that hook
        // finds the tile already at the current time.
        if (ticking_)
            tick(now());
        if (!isPreview())
            appeared();
    } else {
        closeWindows();
        if (!isPreview())
            disappeared();
    }
}

void TileView::closeWindows()
{
    // Menus and popovers of the tile (its child windows: a hidden tile does not hide them) and
    // the windows opened from it without a parent.
    QList<QPointer<QWidget>> open = std::exchange(windows_, {});
    for (QWidget* child : findChildren<QWidget*>())
        if (child->isWindow())
            open.append(child);
    // Closing one window may delete it or another in the list; the QPointers then read null and
    // are skipped.
    for (const QPointer<QWidget>& window : open)
        if (window && window->isVisible())
            window->close();
}

void TileView::closeWithTile(QWidget* from, QWidget* window)
{
    if (!window)
        return;
    // The nearest tile above `from` takes the window. Where no ancestor is a tile, the window is
    // not tracked.
    for (QWidget* w = from; w; w = w->parentWidget()) {
        if (auto* tile = qobject_cast<TileView*>(w)) {
            // Windows destroyed since the last call have left null entries; dropping them keeps
            // the list from growing.
            tile->windows_.removeAll(nullptr);
            if (!tile->windows_.contains(window))
                tile->windows_.append(window);
            return;
        }
    }
}

void TileView::bringOn(QWidget* root)
{
    if (!root)
        return;
    // isVisibleTo() asks whether the tile would show if `root` did, so tiles on an inner page that
    // is itself hidden stay idle.
    for (TileView* tile : root->findChildren<TileView*>())
        if (!tile->shown_ && tile->isVisibleTo(root))
            tile->setShown(true);
}

void TileView::takeOff(QWidget* root)
{
    if (!root)
        return;
    // isVisible() is the real state on screen, so tiles whose content did come in keep running.
    for (TileView* tile : root->findChildren<TileView*>())
        if (tile->shown_ && !tile->isVisible())
            tile->setShown(false);
}

void TileView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setShown(true);
}

void TileView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    setShown(false);
}
