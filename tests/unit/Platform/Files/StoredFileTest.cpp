#include "Platform/Files/StoredFile.h"

#include "Platform/Core/Log.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const Logger& testLog()
{
    static const Logger log(QStringLiteral("Test"));
    return log;
}

} // namespace

// Whatever stands at the path in place of a regular file of sane size reads as unreadable at once
// (no blocking open, no endless read), and the first write keeps it aside untouched.
TEST(StoredFile, OnlyRegularFilesOfSaneSizeAreRead)
{
    const struct {
        const char* name;
        std::function<void(const QString& path, const QString& dir)> make;
    } cases[] = {
        {"link to an endless device", [](const QString& p, const QString&) { QFile::link("/dev/zero", p); }},
        {"pipe", [](const QString& p, const QString&) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
        {"link to a pipe",
         [](const QString& p, const QString& dir) {
             const QString fifo = dir + "/elsewhere.fifo";
             ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
             QFile::link(fifo, p);
         }},
        {"folder", [](const QString& p, const QString&) { QDir().mkpath(p); }},
        {"file over the size limit",
         [](const QString& p, const QString&) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(StoredFile::kMaxSize + 1)); // sparse: no real data written
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("state.json");
        c.make(path, dir.path());
        StoredFile file(path);
        EXPECT_FALSE(file.read().has_value());
        EXPECT_TRUE(file.isMarkedUnreadable());

        LogCapture log;
        ASSERT_TRUE(file.write("{}", testLog()));
        EXPECT_EQ(TestFiles::read(path), "{}");
        QFileInfo aside(path + ".unreadable");
        EXPECT_TRUE(aside.exists() || aside.isSymLink());
        EXPECT_TRUE(log.contains("Kept unreadable state.json as state.json.unreadable", "Test"));
    }

    // At the limit a file still reads.
    QTemporaryDir dir;
    const QString path = dir.filePath("big.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(StoredFile::kMaxSize));
    f.close();
    StoredFile file(path);
    EXPECT_EQ(file.read().value_or(QByteArray()).size(), StoredFile::kMaxSize);
    EXPECT_FALSE(file.isMarkedUnreadable());
}

// Each unreadable version gets a name of its own, and anything already at a name (a folder too)
// is stepped over rather than replaced or allowed to block the save.
TEST(StoredFile, KeptAsideCopiesAreNeverReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.json");
    QDir().mkpath(path + ".unreadable.2"); // a folder in the way of the second copy

    for (const QByteArray& junk : {QByteArray("first junk"), QByteArray("second junk"), QByteArray("third junk")}) {
        TestFiles::write(path, junk);
        StoredFile file(path);
        file.read();
        file.markUnreadable();
        QString error;
        ASSERT_TRUE(file.write("{}", testLog(), &error)) << error.toStdString();
    }
    EXPECT_EQ(TestFiles::read(path), "{}");
    EXPECT_EQ(TestFiles::read(path + ".unreadable"), "first junk");
    EXPECT_TRUE(QFileInfo(path + ".unreadable.2").isDir());
    EXPECT_EQ(TestFiles::read(path + ".unreadable.3"), "second junk");
    EXPECT_EQ(TestFiles::read(path + ".unreadable.4"), "third junk");

    // A folder at the first name does not stop the save either.
    const QString other = dir.filePath("shelf.json");
    QDir().mkpath(other + ".unreadable");
    TestFiles::write(other, "junk");
    StoredFile file(other);
    file.read();
    file.markUnreadable();
    EXPECT_TRUE(file.write("[]", testLog()));
    EXPECT_EQ(TestFiles::read(other), "[]");
    EXPECT_EQ(TestFiles::read(other + ".unreadable.2"), "junk");
}

// The first read removes what an interrupted atomic write of this very file left behind, and
// nothing else.
TEST(StoredFile, FirstReadRemovesStaleTemporariesOfItsOwnName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("grid.json");
    TestFiles::write(path, "{}");
    const QStringList stale = {"grid.json.aB3xZ9", "grid.json.000000"};
    const QStringList kept = {"grid.json.unreadable", "grid.json.abc12", "grid.json.abc1234", "grid.json.ab-12x",
                              "shelf.json.aB3xZ9", "grid.json.Q1w2E3.bak", "grid.json.backup"};
    for (const QString& name : stale + kept)
        TestFiles::write(dir.filePath(name), QByteArray(4096, 'x'));
    QFile::link(dir.filePath("grid.json.unreadable"), dir.filePath("grid.json.LnK123")); // not a file we made
    QDir().mkpath(dir.filePath("grid.json.DiR123"));

    StoredFile file(path);
    EXPECT_EQ(file.read(), QByteArray("{}"));
    for (const QString& name : stale)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : kept + QStringList{"grid.json.LnK123", "grid.json.DiR123"})
        EXPECT_TRUE(QFileInfo(dir.filePath(name)).exists() || QFileInfo(dir.filePath(name)).isSymLink()) << name.toStdString();

    // A missing file sweeps too.
    TestFiles::write(dir.filePath("theme.json.k9K9k9"), "x");
    StoredFile missing(dir.filePath("theme.json"));
    EXPECT_FALSE(missing.read().has_value());
    EXPECT_FALSE(missing.isMarkedUnreadable());
    EXPECT_FALSE(QFile::exists(dir.filePath("theme.json.k9K9k9")));
}
