#include "Widgets/Kit/TileView.h"

#include "Theme/Theme.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "Platform/WallClock.h"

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
    if (drawn_ == drawn)
        return;
    drawn_ = drawn;
    update();
}

void TileView::followTick()
{
    const bool want = ticking_ && shown_ && env_.tickCoordinator;
    if (want && !tickConnection_) {
        tickConnection_ = connect(env_.tickCoordinator, &TickCoordinator::nowChanged, this,
                                  [this] { tick(env_.tickCoordinator->now()); });
    } else if (!want && tickConnection_) {
        disconnect(tickConnection_);
        tickConnection_ = {};
    }
}

void TileView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    followTick();
    if (ticking_)
        tick(now());
    if (!isPreview())
        appeared();
}

void TileView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!shown_)
        return;
    shown_ = false;
    followTick();
    if (!isPreview())
        disappeared();
}
