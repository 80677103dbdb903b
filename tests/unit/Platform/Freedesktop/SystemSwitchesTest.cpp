#include "Platform/Freedesktop/SystemSwitches.h"
#include "support/PrivateBus.h"
#include "support/FakeLauncher.h"
#include "support/PrivateSoundServer.h"

#include <QDBusVariant>
#include <QObject>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace {

// The screen saver's inhibition: cookies handed out and given back.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList reasons;
    QList<uint> released;
public slots:
    uint Inhibit(const QString& application, const QString& reason)
    {
        reasons << application + ": " + reason;
        return 40 + uint(reasons.size());
    }
    void UnInhibit(uint cookie) { released << cookie; }
};

class FakeAppearancePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;
public slots:
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        if (ns == "org.freedesktop.appearance" && key == "color-scheme")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
        return QDBusVariant(QVariant(QString()));
    }
};

} // namespace

TEST(SystemSwitchesTest, HoldsTheDisplayAwakeAndReadsTheColourSchemeOverTheBus)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection client = bus.connect("switches-client");
    QDBusConnection service = bus.connect("switches-service");
    QObject context;
    const auto switches = SystemSwitches::overBus(client, processLauncher());

    // Nobody answers yet: no inhibition.
    std::optional<std::optional<quint32>> held;
    switches->holdDisplayAwake("Ridgelark Caffeine", &context, [&](std::optional<quint32> c) { held = c; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.has_value(); }, 5000));
    EXPECT_EQ(*held, std::nullopt);

    FakeScreenSaver saver;
    FakeAppearancePortal portal;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(service.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.portal.Desktop"));

    held.reset();
    switches->holdDisplayAwake("Ridgelark Caffeine", &context, [&](std::optional<quint32> c) { held = c; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.has_value(); }, 5000));
    EXPECT_EQ(*held, std::optional<quint32>(41u));
    EXPECT_EQ(saver.reasons, QStringList({"Ridgelark: Ridgelark Caffeine"}));
    switches->releaseDisplay(41);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !saver.released.isEmpty(); }, 5000));
    EXPECT_EQ(saver.released, QList<uint>({41}));

    // 1 prefers dark; 0 (no wish) and 2 (light) read as light.
    for (const auto& [scheme, dark] : {std::pair{1u, true}, std::pair{0u, false}, std::pair{2u, false}}) {
        portal.scheme = scheme;
        std::optional<std::optional<bool>> reading;
        switches->readDarkMode(&context, [&](std::optional<bool> d) { reading = d; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return reading.has_value(); }, 5000));
        EXPECT_EQ(*reading, std::optional<bool>(dark)) << scheme;
    }
}

// The output's mute through the sound server: read, written and read back; with no server the
// state is unknown and a write reports failure instead of success.
TEST(SystemSwitchesTest, MutesTheDefaultOutputAndSaysWhenItCannot)
{
    QObject context;
    {
        const auto switches = SystemSwitches::system(processLauncher(), PrivateSoundServer::nowhere());
        std::optional<std::optional<bool>> reading;
        std::optional<bool> written;
        switches->readMuted(&context, [&](std::optional<bool> muted) { reading = muted; });
        switches->setMuted(true, &context, [&](bool ok) { written = ok; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return reading && written; }, 5000));
        EXPECT_EQ(*reading, std::nullopt);
        EXPECT_FALSE(*written);
    }

    PrivateSoundServer server({"module-null-sink sink_name=speakers"});
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    const auto switches = SystemSwitches::system(processLauncher(), server.address());
    for (const bool mute : {true, false, true}) {
        std::optional<bool> written;
        std::optional<std::optional<bool>> reading;
        switches->setMuted(mute, &context, [&](bool ok) { written = ok; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return written.has_value(); }, 5000));
        ASSERT_EQ(written, true);
        switches->readMuted(&context, [&](std::optional<bool> muted) { reading = muted; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return reading.has_value(); }, 5000));
        EXPECT_EQ(*reading, mute);
    }
}

#include "SystemSwitchesTest.moc"
