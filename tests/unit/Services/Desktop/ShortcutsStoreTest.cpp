/*
 * Covers a stored list of script names and the launching of the scripts behind them. The
 * ShortcutsStore tests check the exact JSON bytes on disk and hand runs to a FakeScriptRunner, so
 * they start no process. The ScriptRunner test uses the system runner instead: it writes small
 * shell scripts, starts one and waits for the file that script leaves behind.
 */
#include "Services/Desktop/ShortcutsStore.h"
#include "support/MediaFakes.h"
#include "support/FakeLauncher.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace {
struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath("shortcuts.json");
    std::shared_ptr<FakeScriptRunner> runner = std::make_shared<FakeScriptRunner>();
    std::unique_ptr<ShortcutsStore> store;
    // Can be called repeatedly to simulate a restart on the same file. Each call destroys the
    // previous store, so a reference returned earlier must not be used afterwards; the runner is
    // shared and keeps its record.
    ShortcutsStore& open()
    {
        store = std::make_unique<ShortcutsStore>(path, dir.filePath("shortcuts"), runner);
        store->open();
        return *store;
    }
};
} // namespace

TEST(ShortcutsStoreTest, AddTrimsAndSkipsRepeatsRemoveTakesEveryCopy)
{
    Fixture f;
    ShortcutsStore& s = f.open();
    s.add("  Backup photos \n");
    EXPECT_EQ(s.names(), QStringList({"Backup photos"}));
    EXPECT_EQ(TestFiles::read(f.path), R"(["Backup photos"])");

    QFile::remove(f.path);
    for (const char* typed : {"Backup photos", " Backup photos\t", "   ", ""})
        s.add(typed);
    EXPECT_FALSE(QFile::exists(f.path)) << "nothing accepted, nothing written";

    TestFiles::write(f.path, R"(["a","b","a"," c "])"); // edited by hand: taken as it is
    // From here on s refers to a destroyed store, so the test continues with again.
    ShortcutsStore& again = f.open();
    EXPECT_EQ(again.names(), QStringList({"a", "b", "a", " c "}));
    again.remove("a");
    EXPECT_EQ(again.names(), QStringList({"b", " c "}));
    // Adding trims its input but removing does not, so "c" leaves " c " in place.
    again.remove("c"); // exact names only; still written
    EXPECT_EQ(TestFiles::read(f.path), R"(["b"," c "])");
}

TEST(ShortcutsStoreTest, NamesWithQuotesAndBackslashesRoundTrip)
{
    Fixture f;
    const QStringList names = {"Say \"hi\"", "C:\\path", QString::fromUtf8("Résumé \u2603"), "tab\there"};
    for (const QString& n : names)
        f.open().add(n);
    // The expected text is joined from pieces because the accented letters and the snowman are
    // stored as plain UTF-8, while quotes, backslashes and the tab are escaped.
    EXPECT_EQ(TestFiles::read(f.path), QByteArray(R"(["Say \"hi\"","C:\\path",")") + QString::fromUtf8("Résumé \u2603").toUtf8()
                                    + R"(","tab\there"])");
    EXPECT_EQ(f.open().names(), names);
}

TEST(ShortcutsStoreTest, AFileThatIsNotAListOfNamesGivesNoneAndIsKeptAside)
{
    // JSON of the wrong shape, cut-off JSON and bytes that are no text are treated alike. A single
    // number among the names spoils the whole list.
    const QByteArray bad[] = {R"({"a":1})", "42", R"(["a",1])", "[\"a\"", "\xFF\xFE"};
    for (const QByteArray& bytes : bad) {
        Fixture f;
        TestFiles::write(f.path, bytes);
        ShortcutsStore& s = f.open();
        EXPECT_TRUE(s.names().isEmpty()) << bytes.toStdString();
        EXPECT_EQ(TestFiles::read(f.path), bytes) << "reading never writes";
        s.add("new");
        EXPECT_EQ(TestFiles::read(f.path), R"(["new"])");
        EXPECT_EQ(TestFiles::read(f.path + ".unreadable"), bytes);
    }
}

TEST(ShortcutsStoreTest, RunsTheFileOfTheNameInTheScriptsFolder)
{
    Fixture f;
    ShortcutsStore& s = f.open();
    EXPECT_TRUE(s.run("Backup photos"));
    EXPECT_TRUE(s.run("Backup photos"));
    // Two entries are expected, because running the same name again is not suppressed.
    EXPECT_EQ(f.runner->runs, QStringList(2, f.dir.filePath("shortcuts") + "/Backup photos"));
}

TEST(ScriptRunner, StartsOnlyPlainNamesOfExecutableFilesWithoutAShell)
{
    // A plain name is a single path component: empty names, dot names, slashes, a leading dash and
    // a NUL are refused. Spaces and shell characters are allowed.
    const struct {
        QString name;
        bool plain;
    } names[] = {
        {"Backup photos", true}, {"a;b $(touch x)", true}, {"", false},       {".", false},
        {"..", false},           {"../escape", false},      {"a/b", false},    {"-rf", false},
        {QString("a") + QChar(0) + "b", false},
    };
    for (const auto& n : names)
        EXPECT_EQ(ScriptRunner::isPlainName(n.name), n.plain) << n.name.toStdString();

    QTemporaryDir dir;
    const QString folder = dir.filePath("shortcuts");
    QDir().mkpath(folder);
    auto script = [&](const QString& name, const QByteArray& body, bool executable) {
        const QString path = QDir(folder).filePath(name);
        TestFiles::write(path, "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(path, executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               : QFile::ReadOwner | QFile::WriteOwner);
    };
    const QString marker = dir.filePath("ran");
    // The name is one argument-free program: its shell-looking characters do nothing.
    script("a;b $(touch x)", "echo \"$#\" >> '" + marker.toUtf8() + "'", true);
    script("not executable", "touch '" + dir.filePath("never").toUtf8() + "'", false);
    auto runner = ScriptRunner::system(processLauncher());
    EXPECT_TRUE(runner->run(folder, "a;b $(touch x)"));
    EXPECT_FALSE(runner->run(folder, "not executable"));
    EXPECT_FALSE(runner->run(folder, "missing"));
    // The path leads to the script that ran above, so it is refused for its form and not because
    // the file is missing.
    EXPECT_FALSE(runner->run(folder, "../shortcuts/a;b $(touch x)"));
    // run returns without waiting for the script to finish, so the test polls for the marker for
    // up to five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 5000));
    // The script appends its argument count, so a single "0" line means no arguments and one
    // start.
    EXPECT_EQ(TestFiles::read(marker), "0\n");
    // This file would appear here if a shell working in this folder had expanded the $(touch x) in
    // the name.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("x")));
    EXPECT_FALSE(QFile::exists(dir.filePath("never")));
}
