#include "Platform/Process/Launcher.h"

#include "Platform/Files/FileActions.h"
#include "Platform/Freedesktop/DesktopEntries.h"
#include "Platform/Freedesktop/SystemSwitches.h"
#include "Platform/Process/ProcessImage.h"
#include "Platform/Process/ScriptRunner.h"
#include "Platform/Web/WebClient.h"
#include "support/FakeLauncher.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

void writeProgram(const QString& path, const QByteArray& script)
{
    TestFiles::write(path, "#!/bin/sh\n" + script + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The variables a program wrote with `env` (one NAME=value a line).
QHash<QString, QString> variablesIn(const QByteArray& text)
{
    QHash<QString, QString> variables;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            variables.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return variables;
}

} // namespace

// Every place that starts a program starts it through the launcher, which gives it the session's
// variables: the ones the program started with, without the start-up notification addressed to
// the program itself, and without what the program set in its own environment since.
TEST(Launcher, EveryStartGoesThroughTheLauncher)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    Environment session = TestEnvironment::rootedIn(root.path());
    const QString bin = root.filePath("bin");
    session.insert("PATH", bin);
    session.insert("RIDGELARK_SESSION_MARK", "kept");
    session.insert("DESKTOP_STARTUP_ID", "the-panels-own-start");
    for (const char* tool : {"xdg-open", "gsettings"})
        writeProgram(QDir(bin).filePath(tool), "exit 0");
    const QString scripts = root.filePath("shortcuts");
    writeProgram(QDir(scripts).filePath("Backup photos"), "exit 0");
    const QString entry = root.filePath("applications/editor.desktop");
    TestFiles::write(entry, "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true\n");
    const QString parked = root.filePath("Documents/report.pdf");
    TestFiles::write(parked, "%PDF");
    const QString helper = root.filePath("bin/ridgelark-fetch");

    // The test process has variables of its own that the session does not (its Qt platform).
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"));
    QProcessEnvironment expected = session.variables();
    expected.remove("DESKTOP_STARTUP_ID");

    using Kind = Launcher::Kind;
    struct Site {
        const char* name;
        std::function<void(const std::shared_ptr<Launcher>&)> act;
        FakeLauncher::Start wanted;
    };
    const QDBusConnection noBus(QStringLiteral("ridgelark-no-such-bus"));
    const Site sites[] = {
        {"a shortcut (the user's script)",
         [&](const auto& launcher) { EXPECT_TRUE(ScriptRunner::system(launcher)->run(scripts, "Backup photos")); },
         {Kind::detached, QDir(scripts).filePath("Backup photos"), {}, scripts, {}}},
        {"a desktop entry of the launcher tile",
         [&](const auto& launcher) { EXPECT_TRUE(DesktopEntries::system({}, launcher)->launch(entry)); },
         {Kind::desktopEntry, entry, {}, {}, {}}},
        {"the file shelf's folder, where no file manager answers",
         [&](const auto& launcher) {
             FileActions::system(launcher, [] { return std::optional<QDBusConnection>(); })->reveal(parked);
         },
         {Kind::detached, QDir(bin).filePath("xdg-open"), {root.filePath("Documents")}, {}, {}}},
        {"the web helper",
         [&](const auto& launcher) {
             WebClient web(WebClient::Options{helper, 0, nullptr, launcher});
             const auto pending = web.get(QUrl("http://127.0.0.1:9/x"), {}, [](const WebResponse&) {});
         },
         {Kind::attached, helper, {}, {}, {}}},
        {"the colour scheme's settings tool",
         [&](const auto& launcher) {
             QObject context;
             std::optional<std::optional<bool>> reading;
             SystemSwitches::overBus(noBus, launcher)->readDarkMode(&context, [&](std::optional<bool> dark) { reading = dark; });
             EXPECT_TRUE(QTest::qWaitFor([&] { return reading.has_value(); }, 10000));
         },
         {Kind::toEnd, QDir(bin).filePath("gsettings"), {"get", "org.gnome.desktop.interface", "color-scheme"}, {}, {}}},
        {"the relaunch after an update",
         [&](const auto& launcher) {
             QString error;
             ProcessImage::system(launcher)->replace("/opt/Ridgelark/bin/ridgelark", {}, &error);
         },
         {Kind::replacement, "/opt/Ridgelark/bin/ridgelark", {}, {}, {}}},
    };
    for (const Site& site : sites) {
        SCOPED_TRACE(site.name);
        const auto launcher = std::make_shared<FakeLauncher>(session);
        site.act(launcher);
        const QList<FakeLauncher::Start> starts = launcher->starts();
        ASSERT_EQ(starts.size(), 1);
        const FakeLauncher::Start& start = starts.first();
        EXPECT_EQ(int(start.kind), int(site.wanted.kind));
        EXPECT_EQ(start.program, site.wanted.program);
        EXPECT_EQ(start.arguments, site.wanted.arguments);
        EXPECT_EQ(start.folder, site.wanted.folder);
        EXPECT_EQ(start.environment, expected) << start.environment.toStringList().join(' ').toStdString();
    }
}

// The real launcher, in a program that set its Qt platform and the Wayland switch for itself as
// the panel does: each way of starting gives the child the session's variables and none of those.
TEST(Launcher, ChildrenGetTheSessionsVariablesNotWhatTheProgramSetForItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes the variables it got into the file named by its argument.
    const QString record = dir.filePath("record");
    writeProgram(record, "env > \"$1.part\" && mv \"$1.part\" \"$1\"");
    const QString entry = dir.filePath("record.desktop");
    TestFiles::write(entry, QStringLiteral("[Desktop Entry]\nType=Application\nName=Record\nExec=\"%1\" \"%2\"\n")
                                .arg(record, dir.filePath("desktopEntry.env"))
                                .toUtf8());

    // The session the probe starts in: a Qt platform of its own choice, a start-up notification
    // for the probe, and a variable only the session has.
    QProcessEnvironment session = QProcessEnvironment::systemEnvironment();
    session.insert("QT_QPA_PLATFORM", "xcb");
    session.insert("DESKTOP_STARTUP_ID", "the-probes-own-start");
    session.insert("RIDGELARK_SESSION_MARK", "kept");
    session.remove("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT");

    for (const char* kind : {"detached", "toEnd", "attached", "desktopEntry", "replacement"}) {
        SCOPED_TRACE(kind);
        const QString out = dir.filePath(QString::fromLatin1(kind) + ".env");
        QStringList arguments{QString::fromLatin1(kind)};
        arguments << (QLatin1String(kind) == QLatin1String("desktopEntry") ? QStringList{entry} : QStringList{record, out});
        QProcess probe;
        probe.setProcessEnvironment(session);
        probe.setProcessChannelMode(QProcess::ForwardedChannels);
        probe.start(QStringLiteral(RIDGELARK_LAUNCH_PROBE), arguments);
        ASSERT_TRUE(probe.waitForFinished(30000));
        EXPECT_EQ(probe.exitCode(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 10000));
        const QHash<QString, QString> got = variablesIn(TestFiles::read(out));
        EXPECT_EQ(got.value("RIDGELARK_SESSION_MARK"), QStringLiteral("kept"));
        EXPECT_EQ(got.value("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        EXPECT_FALSE(got.contains("QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT"));
        EXPECT_FALSE(got.contains("DESKTOP_STARTUP_ID"));
        EXPECT_EQ(got.value("HOME"), session.value("HOME"));
    }
}
