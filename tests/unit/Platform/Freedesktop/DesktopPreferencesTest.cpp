/*
 * Runs a fake settings portal on a private bus and checks that the animation switch arrives at a
 * callback inverted: animations off means reduced motion is true. The first value comes from a
 * Read call, later ones from SettingChanged signals. Client, portal and an unrelated peer have
 * separate connections, because who sent a signal matters.
 */
#include "Platform/Freedesktop/DesktopPreferences.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The desktop's settings portal with the one setting the program follows.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    bool animations = true;
public slots:
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        // The value sits in two variants, the returned one and another inside it, so the reader
        // has to unwrap both.
        if (ns == "org.gnome.desktop.interface" && key == "enable-animations")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(animations)));
        return QDBusVariant(QVariant(QString()));
    }
};

} // namespace

TEST(DesktopPreferences, FollowsTheDesktopsAnimationSwitch)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection client = bus.connect("prefs-client");
    QDBusConnection service = bus.connect("prefs-service");
    FakeSettingsPortal portal;
    portal.animations = false;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    // The name is claimed after the object is registered, so whoever sees the name also finds
    // something to answer.
    ASSERT_TRUE(service.registerService("org.freedesktop.portal.Desktop"));

    QObject context;
    std::vector<bool> seen;
    // The object from overBus is not kept here, so following has to continue without the test
    // holding on to it.
    DesktopPreferences::overBus(client)->followReducedMotion(&context, [&](bool reduce) { seen.push_back(reduce); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.empty(); }, 3000));
    ASSERT_EQ(seen, std::vector<bool>{true});

    // A change announced by the portal arrives as it happens; other keys are ignored.
    auto announce = [&](const QString& ns, const QString& key, bool value, QDBusConnection from) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                         "org.freedesktop.portal.Settings", "SettingChanged");
        signal << ns << key << QVariant::fromValue(QDBusVariant(value));
        from.send(signal);
    };
    // Another peer on the bus cannot pose as the portal.
    QDBusConnection other = bus.connect("prefs-other");
    // The other peer sends false: if it were accepted, a second true would join the list. The
    // gtk-theme signal leaves the portal's connection before the genuine change, so it has been
    // delivered by the time that one arrives.
    announce("org.gnome.desktop.interface", "enable-animations", false, other);
    announce("org.gnome.desktop.interface", "gtk-theme", true, service);
    announce("org.gnome.desktop.interface", "enable-animations", true, service);
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() >= 2; }, 3000));
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

#include "DesktopPreferencesTest.moc"
