#pragma once
// The two desktop settings that mean "Do Not Disturb": the desktop's notification banners switched
// off, and the notification server reporting itself inhibited. Both services announce their
// changes, so the settings are read once and then again only when one of them says so.
#include <QDBusConnection>
#include <functional>
#include <memory>
#include <optional>

struct DoNotDisturbReading {
    bool bannersHidden = false;         // org.gnome.desktop.notifications show-banners is false
    bool notificationsInhibited = false; // org.freedesktop.Notifications reports Inhibited
    bool operator==(const DoNotDisturbReading&) const = default;
};

class DoNotDisturbSource {
public:
    virtual ~DoNotDisturbSource() = default;
    // Reads both settings afresh and calls `done` once on the main thread, at once or later, but
    // never after this source is destroyed. A setting that cannot be read counts as false.
    virtual void read(std::function<void(DoNotDisturbReading)> done) = 0;
    // Calls `changed` on the main thread whenever either setting may have changed: a change
    // signal of either service, or either service starting or stopping. Nothing runs while nothing
    // changes. Never called after this source is destroyed; a later call replaces the function.
    virtual void watch(std::function<void()> changed) = 0;

    // Reads both over the session bus (nothing at all when there is none).
    static std::unique_ptr<DoNotDisturbSource> system();
    // The same over a given connection.
    static std::unique_ptr<DoNotDisturbSource> overBus(const QDBusConnection& bus);
};
