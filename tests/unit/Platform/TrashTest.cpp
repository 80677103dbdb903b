/*
 * Builds a trash folder by hand in a temporary home, empties it through Trash::empty and checks
 * what is left on disk, both inside the trash and behind a link that leads out of it.
 */
#include "Platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void put(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Without the Hidden flag ".hidden" would go unseen, and without System so would the dangling
// link; the folder would then look empty while they were still in it.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

TEST(Trash, EmptiesFilesInfoAndExpungedWithoutFollowingLinks)
{
    QTemporaryDir home;
    const QString trash = home.filePath("Trash");
    // Something outside the trash that a link inside points at: it must survive.
    put(home.filePath("keep/precious.txt"));
    put(trash + "/files/report.pdf");
    put(trash + "/files/.hidden");
    put(trash + "/files/project/src/main.c");
    ASSERT_TRUE(QFile::link(home.filePath("keep"), trash + "/files/link-to-folder"));
    ASSERT_TRUE(QFile::link(home.filePath("gone"), trash + "/files/dangling"));
    // "orphan" has an info file but no matching entry in files, so info has to be cleared by its
    // own contents and not by following the list of files.
    for (const char* name : {"report.pdf", ".hidden", "project", "link-to-folder", "dangling", "orphan"})
        put(trash + "/info/" + name + ".trashinfo", "[Trash Info]\nPath=/x\nDeletionDate=2026-01-01T00:00:00\n");
    put(trash + "/expunged/left-over/file"); // an interrupted emptying
    put(trash + "/directorysizes", "4096 1 project\n");

    QString error;
    EXPECT_TRUE(Trash::empty(trash, &error)) << error.toStdString();
    EXPECT_EQ(entries(trash + "/files"), QStringList());
    EXPECT_EQ(entries(trash + "/info"), QStringList());
    EXPECT_EQ(entries(trash + "/expunged"), QStringList());
    EXPECT_FALSE(QFile::exists(trash + "/directorysizes"));
    EXPECT_TRUE(QFile::exists(home.filePath("keep/precious.txt")));

    // An empty or missing trash is empty.
    EXPECT_TRUE(Trash::empty(trash));
    // A trash folder that was never created counts as success, not as an error.
    EXPECT_TRUE(Trash::empty(home.filePath("no-trash-here")));
}
