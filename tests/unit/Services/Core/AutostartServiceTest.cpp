#include "Services/Core/AutostartService.h"

#include "Platform/Freedesktop/AutostartBackend.h"
#include "Platform/Core/Log.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A system that answers as told and records what it was asked.
struct FakeAutostart : AutostartBackend {
    AutostartStatus current = AutostartStatus::notRegistered;
    AutostartStatus afterRegister = AutostartStatus::enabled;
    QString failure; // non-empty: the next call fails with this reason
    QStringList calls;

    AutostartStatus status() override { return current; }
    bool registerItem(QString* error) override { return answer("register", afterRegister, error); }
    bool unregisterItem(QString* error) override
    {
        return answer("unregister", AutostartStatus::notRegistered, error);
    }
    bool answer(const QString& call, AutostartStatus next, QString* error)
    {
        calls << call;
        if (!failure.isEmpty()) {
            *error = failure;
            return false;
        }
        current = next;
        return true;
    }
};

struct Fixture {
    FakeAutostart* fake;
    AutostartService service;
    explicit Fixture(AutostartStatus start)
        : fake(makeFake(start)), service(std::unique_ptr<AutostartBackend>(fake))
    {
    }
    static FakeAutostart* makeFake(AutostartStatus start)
    {
        auto* f = new FakeAutostart;
        f->current = start;
        return f;
    }
};

} // namespace

TEST(AutostartService, SwitchingFollowsTheSystemStatus)
{
    {
        Fixture f(AutostartStatus::enabled);
        EXPECT_TRUE(f.service.isEnabled());
        LogCapture cap;
        f.service.setEnabled(true); // already in force: nothing to call
        EXPECT_TRUE(f.fake->calls.isEmpty());
        EXPECT_TRUE(cap.records().empty());
        EXPECT_TRUE(f.service.isEnabled());
    }
    {
        // A registration the desktop does not put in force reads as off.
        Fixture f(AutostartStatus::disabled);
        f.fake->afterRegister = AutostartStatus::disabled;
        f.service.setEnabled(true);
        EXPECT_EQ(f.fake->calls, QStringList{"register"});
        EXPECT_FALSE(f.service.isEnabled());
    }
    {
        Fixture f(AutostartStatus::notRegistered);
        f.service.setEnabled(false); // unregisters whatever the status
        EXPECT_EQ(f.fake->calls, QStringList{"unregister"});
        EXPECT_FALSE(f.service.isEnabled());
    }
}

TEST(AutostartService, FailureIsLoggedAndTheSwitchReturnsToTheSystemState)
{
    const struct {
        bool on;
        AutostartStatus start;
        const char* line;
        bool after;
    } cases[] = {
        {true, AutostartStatus::notRegistered, "Login item register failed: disk full", false},
        {false, AutostartStatus::notRegistered, "Login item unregister failed: disk full", false},
        {false, AutostartStatus::enabled, "Login item unregister failed: disk full", true},
    };
    for (const auto& c : cases) {
        Fixture f(c.start);
        f.fake->failure = "disk full";
        QList<bool> published;
        QObject::connect(&f.service, &AutostartService::isEnabledChanged,
                         [&](bool enabled) { published << enabled; });
        LogCapture cap;
        f.service.setEnabled(c.on);
        EXPECT_TRUE(cap.contains(c.line, "LoginItem")) << c.line;
        EXPECT_EQ(f.service.isEnabled(), c.after) << c.line;
        // Published even when unchanged, so a flipped switch flips back.
        EXPECT_EQ(published, QList<bool>{c.after}) << c.line;
    }
}

TEST(AutostartService, AutostartEntryIsCreatedRemovedAndReadBack)
{
    QTemporaryDir dir;
    auto backend = std::make_unique<XdgAutostartEntry>(dir.path(), "/opt/ridgelark/ridgelark");
    const QString entry = backend->entryPath();
    AutostartService service(std::move(backend));
    EXPECT_FALSE(service.isEnabled());

    service.setEnabled(true);
    EXPECT_TRUE(service.isEnabled());
    EXPECT_TRUE(QFile::exists(entry));

    service.setEnabled(false);
    EXPECT_FALSE(service.isEnabled());
    EXPECT_FALSE(QFile::exists(entry));

    // Switched off in the desktop's settings: a hidden entry reads as off, and switching on again
    // writes a live one.
    TestFiles::write(entry, "[Desktop Entry]\nType=Application\nExec=/opt/ridgelark/ridgelark\nHidden=true\n");
    service.refresh();
    EXPECT_FALSE(service.isEnabled());
    service.setEnabled(true);
    EXPECT_TRUE(service.isEnabled());
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("Hidden"));
    f.close();

    // Removed from outside: the next refresh shows it.
    QFile::remove(entry);
    EXPECT_TRUE(service.isEnabled());
    service.refresh();
    EXPECT_FALSE(service.isEnabled());
}

TEST(AutostartService, RefusedWriteIsLoggedAsRegisterFailure)
{
    QTemporaryDir dir;
    // A plain file where the autostart folder should be.
    TestFiles::write(dir.filePath("autostart"), "x");
    AutostartService service(std::make_unique<XdgAutostartEntry>(dir.filePath("autostart"), "/usr/bin/ridgelark"));
    LogCapture cap;
    service.setEnabled(true);
    EXPECT_FALSE(service.isEnabled());
    bool logged = false;
    for (const LogRecord& r : cap.records())
        logged = logged || (r.category == "LoginItem" && r.level == LogLevel::error
                            && r.message.startsWith("Login item register failed: "));
    EXPECT_TRUE(logged) << cap.messages().join('\n').toStdString();
}

// A program path that is no valid UTF-8 cannot be written into a desktop entry: registration
// fails with the usual log line, no entry is written, and the switch stays off. A path with a
// percent sign is written with it escaped.
TEST(AutostartService, ProgramPathThatTextCannotHoldIsNotRegistered)
{
    QTemporaryDir dir;
    auto backend = std::make_unique<XdgAutostartEntry>(dir.path(), QByteArray("/opt/caf\xE9/ridgelark"));
    const QString entry = backend->entryPath();
    AutostartService service(std::move(backend));
    LogCapture cap;
    service.setEnabled(true);
    EXPECT_FALSE(service.isEnabled());
    EXPECT_FALSE(QFileInfo::exists(entry));
    ASSERT_EQ(cap.records().size(), 1u) << cap.messages().join('\n').toStdString();
    EXPECT_EQ(cap.records()[0].level, LogLevel::error);
    EXPECT_TRUE(cap.records()[0].message.startsWith("Login item register failed: the program's path /opt/caf%E9/ridgelark"))
        << cap.records()[0].message.toStdString();

    AutostartService percent(std::make_unique<XdgAutostartEntry>(dir.path(), QByteArray("/opt/100%/ridgelark")));
    percent.setEnabled(true);
    EXPECT_TRUE(percent.isEnabled());
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("\nExec=/opt/100%%/ridgelark\n"));
}
