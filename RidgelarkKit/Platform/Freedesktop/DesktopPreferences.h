#pragma once
// Accessibility wishes the desktop keeps, read through the settings portal and followed as they
// change: today the wish for reduced motion (the desktop's animations switched off).
#include <QDBusConnection>
#include <functional>
#include <memory>

class QObject;

class DesktopPreferences {
public:
    virtual ~DesktopPreferences() = default;
    // Calls `apply` with the current wish once it is known and again on every change, for as long
    // as `context` lives. Without a session bus or portal nothing is called.
    virtual void followReducedMotion(QObject* context, std::function<void(bool)> apply) = 0;

    // Follows the portal on the session bus, looked up on first use.
    static std::unique_ptr<DesktopPreferences> system();
    // The same over a given connection.
    static std::unique_ptr<DesktopPreferences> overBus(const QDBusConnection& bus);
};
