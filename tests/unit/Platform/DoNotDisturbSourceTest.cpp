/*
 * Checks how the desktop's two quiet settings, hidden banners and inhibited notifications, become
 * one reading. Fake services on a private bus answer the source under test, which delivers its
 * result through a callback. Client and services are separate connections in this one process, so
 * the event loop that waits for the callback also lets the fakes answer. Without any session bus
 * the callback has to come before read() returns.
 */
#include "Platform/DoNotDisturbSource.h"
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
    QVariant showBanners;
public slots:
    // A request for another namespace or key gets the same answer as an unset value, so a source
    // asking for the wrong setting fails the cases that expect banners to be off.
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        if (ns != "org.gnome.desktop.notifications" || key != "show-banners" || !showBanners.isValid())
            return QDBusVariant(QVariant(QString()));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(showBanners)));
    }
};

// The source sees this object through its exported property; the class info gives it the interface
// name callers ask for.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    Q_PROPERTY(bool Inhibited READ inhibited)
public:
    bool value = false;
    bool inhibited() const { return value; }
};

DoNotDisturbReading readOnce(DoNotDisturbSource& source)
{
    std::optional<DoNotDisturbReading> got;
    source.read([&](DoNotDisturbReading r) { got = r; });
    // The callback may run inside read() or later from the event loop, and this wait covers both.
    // After three seconds the test fails and a default reading is returned.
    QTest::qWaitFor([&] { return got.has_value(); }, 3000);
    EXPECT_TRUE(got.has_value());
    return got.value_or(DoNotDisturbReading{});
}

} // namespace

TEST(DoNotDisturbSourceTest, WithoutASessionBusBothSettingsReadFalseAtOnce)
{
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    auto source = DoNotDisturbSource::system();
    std::optional<DoNotDisturbReading> got;
    source->read([&](DoNotDisturbReading r) { got = r; });
    // No event loop runs here. An empty optional never equals a reading, so this also proves that
    // the callback was called.
    EXPECT_EQ(got, DoNotDisturbReading{});
    if (!saved.isNull())
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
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
    ASSERT_TRUE(services.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(services.registerObject("/org/freedesktop/Notifications", &notifications, QDBusConnection::ExportAllProperties));
    // The names are claimed after the objects are registered, so a caller that finds a service
    // finds its object too.
    ASSERT_TRUE(services.registerService("org.freedesktop.portal.Desktop"));
    ASSERT_TRUE(services.registerService("org.freedesktop.Notifications"));

    struct Case {
        QVariant showBanners;
        bool inhibited;
        DoNotDisturbReading expected;
    };
    // The first expected field is the inverse of show-banners, the second is Inhibited as it
    // stands: banners false and inhibited true give {true, true}. A value that is missing or not a
    // Boolean leaves the first field false.
    const Case cases[] = {
        {QVariant(true), false, {false, false}},
        {QVariant(false), false, {true, false}},
        {QVariant(true), true, {false, true}},
        {QVariant(false), true, {true, true}},
        {QVariant(), false, {false, false}},          // the key is not there
        {QVariant(QString("no")), false, {false, false}}, // not a Boolean
    };
    // The same source is read again after each change, so it must ask the services every time.
    for (const auto& c : cases) {
        portal.showBanners = c.showBanners;
        notifications.value = c.inhibited;
        EXPECT_EQ(readOnce(*source), c.expected) << c.showBanners.toString().toStdString() << c.inhibited;
    }
}

#include "DoNotDisturbSourceTest.moc"
