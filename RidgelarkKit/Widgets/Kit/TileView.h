#pragma once
// The base of every widget kind's tile. It gives a tile what every kind needs and nothing more:
// the shared stores, its size and instance, the current theme (repainting when it changes), the
// shared tick while the tile is shown, and the kind's options read from the instance.
//
// Work a tile starts (timers, capture, requests) belongs in appeared()/disappeared(): they follow
// the tile being shown and hidden, and a gallery preview (no instance) never gets them, so a
// preview starts nothing. A subclass that needs the tick calls setTicking(true) once; tick() then
// runs on every tick of the shared clock while the tile is shown.
//
// A hidden view that is about to come in as one picture (the panel opening) brings its tiles on
// first (bringOn): they tick and get appeared() as if shown, so that the picture shows what they
// will show once on screen. Windows a tile opened (menus, popovers, editors) close when it leaves.
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Kit/WidgetInstance.h"
#include "Widgets/Kit/WidgetSize.h"

#include <QDateTime>
#include <QTimeZone>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <optional>

struct Theme;

class TileView : public QWidget {
    Q_OBJECT
public:
    TileView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
             QWidget* parent = nullptr);
    ~TileView() override;

    WidgetSize tileSize() const { return size_; }
    const std::optional<WidgetInstance>& instance() const { return instance_; }
    // A gallery preview: built without an instance; it shows defaults and starts nothing.
    bool isPreview() const { return !instance_.has_value(); }
    const TileContext& env() const { return env_; }
    // The current theme (the default theme without a theme store).
    const Theme& theme() const;
    // The shared clock's time (the wall clock without a tick coordinator; an invalid date
    // without either).
    QDateTime now() const;
    // The wall clock read now (an invalid date without a clock).
    QDateTime clockNow() const;
    // The zone of local time: the clock's (UTC without a clock); `at` in it.
    QTimeZone timeZone() const;
    QDateTime local(const QDateTime& at) const;

    // The kind's option `key` from the instance's settings, `fallback` when there is no instance,
    // no settings map or no entry.
    QString option(const QString& key, const QString& fallback = QString()) const;
    static QString option(const std::optional<WidgetInstance>& instance, const QString& key,
                          const QString& fallback = QString());

    // Takes a changed instance (its settings or size were edited) without rebuilding the tile.
    void setInstance(const WidgetInstance& instance);

    // On screen, or brought on while its view is still hidden: the tile ticks and does its work.
    bool isShown() const { return shown_; }
    // The tiles under `root` that will show once `root` does (its hidden content about to come
    // in) start as if shown now: they tick at once with the current time and get appeared().
    static void bringOn(QWidget* root);
    // The tiles under `root` that were brought on but are not on screen go idle again (the
    // content did not come in after all).
    static void takeOff(QWidget* root);
    // `window` (an editor or popover without a parent) was opened from `from`, a control inside a
    // tile: it closes when that tile leaves the screen, as the tile's own child windows do.
    static void closeWithTile(QWidget* from, QWidget* window);

protected:
    // Follow the shared tick while shown (off by default). Turning it on runs tick() once at once.
    void setTicking(bool on);
    bool isTicking() const { return ticking_; }

    // Runs on every tick of the shared clock while the tile is shown and ticking.
    virtual void tick(const QDateTime& now) { Q_UNUSED(now); }
    // Repaints the tile when `drawn`, a digest of everything the tick moves in its picture, differs
    // from the one last given: a tick that would draw the same picture paints nothing.
    void updateWhenChanged(std::size_t drawn);
    // Runs after the theme changed; the tile is repainted afterwards.
    virtual void themeChanged() {}
    // Runs after setInstance() stored a changed instance; the tile is repainted afterwards.
    virtual void instanceChanged() {}
    // The tile was shown / hidden. Never called for a gallery preview.
    virtual void appeared() {}
    virtual void disappeared() {}

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void followTick();
    void setShown(bool shown);
    void closeWindows();

    TileContext env_;
    WidgetSize size_;
    std::optional<WidgetInstance> instance_;
    bool ticking_ = false;
    bool shown_ = false;
    std::optional<std::size_t> drawn_;
    QMetaObject::Connection tickConnection_;
    QList<QPointer<QWidget>> windows_; // parentless windows opened from the tile
};
