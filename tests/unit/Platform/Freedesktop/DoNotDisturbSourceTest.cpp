/*
 * Tests a source that combines two settings into one reading: whether banners are switched off,
 * asked of the settings portal, and whether the notification server is inhibited. read() delivers
 * one reading to a callback, and watch() reports that something changed without saying what. Fakes
 * of both services run in the test's own process on a private bus, so every wait has to turn the
 * event loop for the two sides to talk.
 */
#include "Platform/Freedesktop/DoNotDisturbSource.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The desktop's settings portal, answering with the value nested twice as older portals do.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // An invalid variant stands for a setting the portal does not have; Read then answers with an
    // empty string.
    QVariant showBanners;
public slots:
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        if (ns != "org.gnome.desktop.notifications" || key != "show-banners" || !showBanners.isValid())
            return QDBusVariant(QVariant(QString()));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(showBanners)));
    }
};

// The value is fetched through the property getter. Changing it sends no PropertiesChanged signal,
// so a reader has to ask again to notice.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)
public:
    bool value = false;
    bool inhibited() const { return value; }
};

// Turns the callback into a return value by running the event loop for up to three seconds. If no
// answer comes, the expectation fails and the caller gets the default reading, so the test goes on
// instead of reading an empty optional.
DoNotDisturbReading readOnce(DoNotDisturbSource& source)
{
    std::optional<DoNotDisturbReading> got;
    source.read([&](DoNotDisturbReading r) { got = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 3000));
    return got.value_or(DoNotDisturbReading{});
}

} // namespace

TEST(DoNotDisturbSourceTest, WithoutASessionBusBothSettingsReadFalseAtOnce)
{
    // A connection that was never made: no bus to ask.
    auto source = DoNotDisturbSource::overBus(QDBusConnection(QStringLiteral("ridgelark-no-such-bus")));
    std::optional<DoNotDisturbReading> got;
    source->read([&](DoNotDisturbReading r) { got = r; });
    // No event loop has run since the call, so the answer must have come from within read()
    // itself.
    EXPECT_EQ(got, DoNotDisturbReading{});
    bool changed = false;
    source->watch([&] { changed = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(changed);
}

TEST(DoNotDisturbSourceTest, ReadsBannersAndInhibitionOverTheBus)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection client = bus.connect("dnd-client");
    QDBusConnection services = bus.connect("dnd-services");
    ASSERT_TRUE(client.isConnected() && services.isConnected());
    auto source = DoNotDisturbSource::overBus(client);

    // Neither service running: both read false, and neither is started for us.
    EXPECT_EQ(readOnce(*source), DoNotDisturbReading{});

    FakePortal portal;
    FakeNotifications notifications;
    // The portal is asked through a method and the notification server through a property, hence
    // the different export flags.
    ASSERT_TRUE(services.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(services.registerObject("/org/freedesktop/Notifications", &notifications, QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(services.registerService("org.freedesktop.portal.Desktop"));
    ASSERT_TRUE(services.registerService("org.freedesktop.Notifications"));

    struct Case {
        QVariant showBanners;
        bool inhibited;
        DoNotDisturbReading expected;
    };
    // The first expected value is the opposite of show-banners, the second is Inhibited as it
    // stands: banners off and no inhibition gives {true, false}. A setting that is missing or not
    // a Boolean counts as banners being shown.
    const Case cases[] = {
        {QVariant(true), false, {false, false}},
        {QVariant(false), false, {true, false}},
        {QVariant(true), true, {false, true}},
        {QVariant(false), true, {true, true}},
        {QVariant(), false, {false, false}},          // the key is not there
        {QVariant(QString("no")), false, {false, false}}, // not a Boolean
    };
    for (const auto& c : cases) {
        // Both fakes are changed in place without a signal, so a source that kept its first answer
        // would fail from the second case on.
        portal.showBanners = c.showBanners;
        notifications.value = c.inhibited;
        EXPECT_EQ(readOnce(*source), c.expected) << c.showBanners.toString().toStdString() << c.inhibited;
    }
}

TEST(DoNotDisturbSourceTest, AnnouncesChangesOfEitherSettingAndNothingElse)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection client = bus.connect("dnd-watch-client");
    QDBusConnection services = bus.connect("dnd-watch-services");
    ASSERT_TRUE(client.isConnected() && services.isConnected());
    auto source = DoNotDisturbSource::overBus(client);
    int notices = 0;
    source->watch([&] { ++notices; });
    // The bus handles the messages of one connection in order, so the reply to this harmless call
    // shows that the subscriptions sent before it were processed.
    client.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "GetId")); // the match rules are in place
    // Returns the number of notices instead of a success flag, so a failed comparison prints how
    // many arrived. It ends as soon as the count is reached, or after three seconds.
    auto waitFor = [&](int count) {
        QElapsedTimer t;
        t.start();
        while (notices < count && t.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return notices;
    };

    // A notification server that starts or stops changes what Inhibited reads as.
    ASSERT_TRUE(services.registerService("org.freedesktop.Notifications"));
    // No object is registered here: the name gaining or losing an owner is enough to be announced.
    EXPECT_EQ(waitFor(1), 1);
    ASSERT_TRUE(services.unregisterService("org.freedesktop.Notifications"));
    EXPECT_EQ(waitFor(2), 2);

    auto settingChanged = [](const QString& ns, const QString& key) {
        auto m = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                            "SettingChanged");
        // The value is the same for each setting, because only the namespace and key decide
        // whether a notice is due.
        m << ns << key << QVariant::fromValue(QDBusVariant(false));
        return m;
    };
    // A service may send a property's new value or merely list its name as invalidated, and a
    // watcher has to react to either form.
    auto propertiesChanged = [](const QString& interface, const QVariantMap& values, const QStringList& invalidated) {
        auto m = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.DBus.Properties",
                                            "PropertiesChanged");
        m << interface << values << invalidated;
        return m;
    };
    struct Case {
        const char* name;
        QDBusMessage signal;
        bool announced;
    };
    const Case cases[] = {
        {"banners", settingChanged("org.gnome.desktop.notifications", "show-banners"), true},
        {"other setting", settingChanged("org.gnome.desktop.interface", "color-scheme"), false},
        {"other key", settingChanged("org.gnome.desktop.notifications", "show-in-lock-screen"), false},
        {"inhibited", propertiesChanged("org.freedesktop.Notifications", {{"Inhibited", true}}, {}), true},
        {"inhibited invalidated", propertiesChanged("org.freedesktop.Notifications", {}, {"Inhibited"}), true},
        {"other property", propertiesChanged("org.freedesktop.Notifications", {{"Volume", 3}}, {}), false},
        {"other interface", propertiesChanged("org.example.Other", {{"Inhibited", true}}, {}), false},
    };
    // Each case is followed by a signal that is announced: signals of one sender arrive in order,
    // so once that one is counted the case has been seen.
    const QDBusMessage marker = cases[0].signal;
    for (const auto& c : cases) {
        const int before = notices;
        ASSERT_TRUE(services.send(c.signal));
        ASSERT_TRUE(services.send(marker));
        // An announced case adds two notices, its own and the marker's; any other adds the
        // marker's alone. Starting from 2, the banners case has to reach 4 and the next one 5.
        const int expected = before + (c.announced ? 2 : 1);
        EXPECT_EQ(waitFor(expected), expected) << c.name;
    }

    // A replaced function is the only one called; none after the source is gone.
    int replaced = 0;
    // A second call to watch() takes the place of the first function, so from here on the old
    // counter must stand still.
    source->watch([&] { ++replaced; });
    const int before = notices;
    ASSERT_TRUE(services.send(marker));
    QElapsedTimer t;
    t.start();
    while (replaced == 0 && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(notices, before);
    source.reset();
    ASSERT_TRUE(services.send(marker));
    // The reply comes after the bus has dealt with the marker sent on the same connection, so a
    // notice still due would have been passed on before the last events are processed.
    services.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId"));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(replaced, 1);
}

#include "DoNotDisturbSourceTest.moc"
