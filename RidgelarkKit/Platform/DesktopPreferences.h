#pragma once
// Accessibility wishes the desktop keeps, read through the settings portal and followed as they
// change: today the wish for reduced motion (the desktop's animations switched off).
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <functional>

class DesktopPreferences : public QObject {
    Q_OBJECT
public:
    // Calls `apply` with the current wish once the portal answers and again on every change.
    // Without a session bus or portal nothing is called.
    static DesktopPreferences* followReducedMotion(QObject* context, std::function<void(bool)> apply);
    // The same over a given connection.
    static DesktopPreferences* followReducedMotion(const QDBusConnection& bus, QObject* context,
                                                   std::function<void(bool)> apply);

private slots:
    void settingChanged(const QDBusMessage& message);

private:
    DesktopPreferences(const QDBusConnection& bus, std::function<void(bool)> apply, QObject* parent);
    void deliver(const QVariant& enableAnimations);

    QDBusConnection bus_;
    std::function<void(bool)> apply_;
};
