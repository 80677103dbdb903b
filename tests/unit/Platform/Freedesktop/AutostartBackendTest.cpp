/*
 * Covers the desktop entry that starts a program at login: how its text is formed, how its
 * contents are judged and where it lives. The static functions are checked with tables of input
 * and expected result. The other tests take one XdgAutostartEntry through registering and
 * unregistering in a temporary folder. The file itself is the state, so a test may change it
 * behind the object's back and status() must follow.
 */
#include "Platform/Freedesktop/AutostartBackend.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The Exec value as it stands in the file: quoting, escapes inside quotes, doubled percent signs,
// then the string escape that doubles every backslash again.
TEST(XdgAutostartEntry, ExecValueQuotesAndEscapesThePath)
{
    // One backslash in the path becomes two inside the quotes and four after the string escape,
    // while a double quote ends up behind two backslashes. A newline turns into a single backslash
    // and n, so its backslash is not doubled again. A percent sign alone calls for no quotes; a
    // space, an apostrophe, a semicolon or parentheses do, though they take no backslash.
    const struct {
        QString path;
        QString exec;
    } cases[] = {
        {"/usr/bin/ridgelark", "/usr/bin/ridgelark"},
        {"/opt/My Apps/ridgelark", "\"/opt/My Apps/ridgelark\""},
        {"/opt/a\"b/ridgelark", "\"/opt/a\\\\\"b/ridgelark\""},
        {"/opt/$HOME/ridgelark", "\"/opt/\\\\$HOME/ridgelark\""},
        {"/opt/a`b/ridgelark", "\"/opt/a\\\\`b/ridgelark\""},
        {"/opt/a\\b/ridgelark", "\"/opt/a\\\\\\\\b/ridgelark\""},
        {"/opt/100%/ridgelark", "/opt/100%%/ridgelark"},
        {"/opt/50% off/%u", "\"/opt/50%% off/%%u\""},
        {"/opt/it's/ridgelark", "\"/opt/it's/ridgelark\""},
        {"/opt/a;b(c)/ridgelark", "\"/opt/a;b(c)/ridgelark\""},
        {"/opt/line\nbreak", "\"/opt/line\\nbreak\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XdgAutostartEntry::execValue(c.path), c.exec) << c.path.toStdString();
}

TEST(XdgAutostartEntry, StatusFollowsTheEntry)
{
    // An entry counts as enabled unless a key in its main group switches it off, and neither Type
    // nor Exec is required for that, as the third case shows. Without the group header the
    // contents are invalid, not disabled.
    const struct {
        QByteArray contents;
        AutostartStatus status;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=ridgelark\n", AutostartStatus::enabled},
        {"# comment\n[Desktop Entry]\nHidden = true\nExec=ridgelark\n", AutostartStatus::disabled},
        {"[Desktop Entry]\nHidden=false\n", AutostartStatus::enabled},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", AutostartStatus::disabled},
        // Keys of other groups do not switch the entry off.
        {"[Desktop Entry]\nExec=ridgelark\n[Desktop Action quit]\nHidden=true\n", AutostartStatus::enabled},
        {"Exec=ridgelark\n", AutostartStatus::invalid},
        {"", AutostartStatus::invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XdgAutostartEntry::statusOfEntry(c.contents), c.status) << c.contents.toStdString();
}

TEST(XdgAutostartEntry, RegisterWritesTheEntryAndUnregisterRemovesIt)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("config/autostart"); // created on the first write
    XdgAutostartEntry item(folder, "/opt/My Apps/ridgelark");
    EXPECT_EQ(item.entryPath(), folder + "/org.ridgelark.Ridgelark.desktop");
    EXPECT_EQ(item.status(), AutostartStatus::notRegistered);

    QString error;
    ASSERT_TRUE(item.registerItem(&error)) << error.toStdString();
    const QByteArray written = TestFiles::read(item.entryPath());
    EXPECT_TRUE(written.startsWith("[Desktop Entry]\n"));
    // The newlines on both sides tie the match to a whole line, so a longer key that ends in Exec
    // would not satisfy it.
    EXPECT_TRUE(written.contains("\nExec=\"/opt/My Apps/ridgelark\"\n"));
    EXPECT_TRUE(written.contains("\nType=Application\n"));
    EXPECT_EQ(item.status(), AutostartStatus::enabled);

    ASSERT_TRUE(item.unregisterItem(&error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(item.status(), AutostartStatus::notRegistered);
    // Nothing to remove is no failure.
    EXPECT_TRUE(item.unregisterItem(&error));
}

TEST(XdgAutostartEntry, EntryThatCannotBeReadIsKeptAside)
{
    QTemporaryDir dir;
    XdgAutostartEntry item(dir.path(), "/usr/bin/ridgelark");
    const QByteArray junk("not a desktop entry\n");

    TestFiles::write(item.entryPath(), junk);
    EXPECT_EQ(item.status(), AutostartStatus::invalid);
    // A null error pointer is accepted from callers that do not want the reason. Registering over
    // an invalid file moves that file aside first and then writes a proper entry.
    ASSERT_TRUE(item.registerItem(nullptr));
    EXPECT_EQ(TestFiles::read(item.entryPath() + ".unreadable"), junk);
    EXPECT_EQ(item.status(), AutostartStatus::enabled);

    // The copy left by registering has to go, or the last check could pass on it without
    // unregisterItem having kept anything.
    QFile::remove(item.entryPath() + ".unreadable");
    TestFiles::write(item.entryPath(), junk);
    // Unregistering also keeps an invalid file aside instead of deleting it, since its contents
    // are not an entry this class wrote.
    ASSERT_TRUE(item.unregisterItem(nullptr));
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(TestFiles::read(item.entryPath() + ".unreadable"), junk);
}

TEST(XdgAutostartEntry, DefaultFolderFollowsXdgConfigHome)
{
    const struct {
        const char* configHome; // nullptr: unset
        const char* folder;
    } cases[] = {
        {"/somewhere/config", "/somewhere/config/autostart"},
        {"/somewhere/config/", "/somewhere/config/autostart"},
        {"relative/config", "/home/someone/.config/autostart"},
        {"", "/home/someone/.config/autostart"},
        {nullptr, "/home/someone/.config/autostart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configHome ? c.configHome : "(unset)");
        // Starts out empty and is passed in, so the result does not depend on the variables of the
        // machine running the test.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/someone"));
        // For nullptr the variable is left out altogether, which is a different case from an empty
        // value, although both lead to .config under HOME.
        if (c.configHome)
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromLatin1(c.configHome));
        EXPECT_EQ(XdgAutostartEntry::defaultFolder(environment), QString::fromLatin1(c.folder));
    }
}
