/*
 * Tests switches whose state lives outside the program: the screen saver's inhibition and the
 * colour scheme over D-Bus, the output's mute in a sound server, and the colour scheme through the
 * gsettings tool. The requests with an answer give it to a callback, so the tests start one and
 * then run the event loop until it has come. Each part meets a missing service as well as a
 * working one, played by a fake object, a private server or a shell script.
 */
#include "Platform/Freedesktop/SystemSwitches.h"
#include "support/PrivateBus.h"
#include "support/FakeLauncher.h"
#include "support/PrivateSoundServer.h"

#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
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
        // Counted after the reason was added, so the first cookie is 41 and the second 42.
        return 40 + uint(reasons.size());
    }
    void UnInhibit(uint cookie) { released << cookie; }
};

class FakeAppearancePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Unsigned, so that it travels over D-Bus as type u and not as a signed integer.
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
    // The outer optional says that the callback ran, the inner one holds the cookie. An absent
    // service thus still gives an answer, and the caller is not left waiting.
    EXPECT_EQ(*held, std::nullopt);

    FakeScreenSaver saver;
    FakeAppearancePortal portal;
    ASSERT_TRUE(service.registerObject("/org/freedesktop/ScreenSaver", &saver, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(service.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService("org.freedesktop.portal.Desktop"));

    // Cleared first, or the wait below would end at once on the earlier answer.
    held.reset();
    switches->holdDisplayAwake("Ridgelark Caffeine", &context, [&](std::optional<quint32> c) { held = c; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.has_value(); }, 5000));
    // The attempt made before the service existed never reached the fake, so this is its first
    // reason and the cookie is 40 + 1.
    EXPECT_EQ(*held, std::optional<quint32>(41u));
    EXPECT_EQ(saver.reasons, QStringList({"Ridgelark: Ridgelark Caffeine"}));
    switches->releaseDisplay(41);
    // Releasing has no callback, so the wait watches the fake's own list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !saver.released.isEmpty(); }, 5000));
    EXPECT_EQ(saver.released, QList<uint>({41}));

    // 1 prefers dark; 0 (no wish) and 2 (light) read as light.
    for (const auto& [scheme, dark] : {std::pair{1u, true}, std::pair{0u, false}, std::pair{2u, false}}) {
        // Changed without a signal, so each reading has to fetch the value from the portal again.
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
        // Both requests were started before this wait, so it has to hold out until the two
        // callbacks have run, in whichever order.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reading && written; }, 5000));
        EXPECT_EQ(*reading, std::nullopt);
        EXPECT_FALSE(*written);
    }

    // A null sink gives the server an output that needs no sound hardware.
    PrivateSoundServer server({"module-null-sink sink_name=speakers"});
    // Skipping here leaves the part without a server tested, since it has already run.
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    const auto switches = SystemSwitches::system(processLauncher(), server.address());
    // Whatever state the output began in, this order makes both muting and unmuting change it at
    // least once.
    for (const bool mute : {true, false, true}) {
        std::optional<bool> written;
        std::optional<std::optional<bool>> reading;
        // The write is awaited before the reading starts, as the two could otherwise overlap and
        // the old state come back.
        switches->setMuted(mute, &context, [&](bool ok) { written = ok; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return written.has_value(); }, 5000));
        ASSERT_EQ(written, true);
        switches->readMuted(&context, [&](std::optional<bool> muted) { reading = muted; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return reading.has_value(); }, 5000));
        EXPECT_EQ(*reading, mute);
    }
}

#include "SystemSwitchesTest.moc"

// Without a settings portal the colour scheme comes from the desktop's gsettings tool. A tile
// that comes on screen again reads it without starting the tool while the settings' stores are
// as they were; a change of the user's database, or a write of ours, has it asked again.
TEST(SystemSwitchesTest, AsksTheSettingsToolAgainOnlyWhenTheSettingsMayHaveChanged)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString home = root.filePath("home");
    ASSERT_TRUE(QDir().mkpath(root.filePath("bin")) && QDir().mkpath(home + "/.config/dconf"));
    // QSaveFile puts the new file in place only on commit, so a reader sees the old text or the
    // new, never a part. The result is true only if opening, writing in full and committing all
    // worked.
    const auto write = [](const QString& path, const QByteArray& text) {
        QSaveFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
    };
    // The tool: notes each call, answers `get` from a file and `set` into it.
    const QString tool = root.filePath("bin/gsettings");
    // In a set call the fourth argument is the value, stored in single quotes just as the tool
    // prints strings. The closing exit matters: after a get, the last test in the script is false,
    // and its status would otherwise make the call look failed.
    ASSERT_TRUE(write(tool, "#!/bin/sh\n"
                            "echo \"$1\" >> \"$HOME/calls\"\n"
                            "[ \"$1\" = get ] && cat \"$HOME/scheme\"\n"
                            "[ \"$1\" = set ] && echo \"'$4'\" > \"$HOME/scheme\"\n"
                            "exit 0\n"));
    ASSERT_TRUE(QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(write(home + "/scheme", "'prefer-dark'\n"));
    ASSERT_TRUE(write(home + "/.config/dconf/user", "first"));
    Environment session;
    // The script's folder comes first so that it is found before an installed gsettings; the
    // system folders remain because the script needs cat.
    session.insert("PATH", root.filePath("bin") + ":/usr/bin:/bin");
    session.insert("HOME", home);
    session.insert("XDG_DATA_DIRS", root.filePath("share"));
    auto launcher = std::make_shared<FakeLauncher>(session);
    // The script has to run in earnest, or neither the list of calls nor the scheme file would
    // change.
    launcher->startForReal = true;
    // Nothing listens at this address, so no portal can answer and the reading has to come from
    // the tool.
    const auto switches =
        SystemSwitches::overBus(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), "no-bus"), launcher);
    QObject context;
    const auto read = [&] {
        std::optional<std::optional<bool>> reading;
        switches->readDarkMode(&context, [&](std::optional<bool> d) { reading = d; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reading.has_value(); }, 10000));
        return reading.value_or(std::nullopt);
    };
    // A calls file that does not exist gives an empty list, meaning that the tool has not been
    // started.
    const auto calls = [&] {
        QFile f(home + "/calls");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    };

    EXPECT_EQ(read(), std::optional<bool>(true));
    EXPECT_EQ(read(), std::optional<bool>(true));
    EXPECT_EQ(calls(), QStringList({"get"})) << "the tool was started again with nothing changed";

    // Another program changed the setting: the user's database changed with it.
    ASSERT_TRUE(write(home + "/scheme", "'default'\n"));
    // The new text is longer than the old, so the file differs in size as well as in its time
    // stamp.
    ASSERT_TRUE(write(home + "/.config/dconf/user", "second, longer"));
    EXPECT_EQ(read(), std::optional<bool>(false));
    EXPECT_EQ(calls(), QStringList({"get", "get"}));

    // A write of ours: read anew even before the database shows it.
    std::optional<bool> written;
    switches->setDarkMode(true, &context, [&](bool ok) { written = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.has_value(); }, 10000));
    EXPECT_TRUE(*written);
    EXPECT_EQ(read(), std::optional<bool>(true));
    EXPECT_EQ(read(), std::optional<bool>(true));
    // The script's set changes the scheme file but not the database, so watching the database
    // alone would have returned the remembered false. Of the two readings after the write only the
    // first starts the tool, which shows that remembering resumes.
    EXPECT_EQ(calls(), QStringList({"get", "get", "set", "get"}));
}
