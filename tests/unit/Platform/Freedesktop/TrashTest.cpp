/*
 * Builds throwaway trash folders under a temporary home, runs Trash::empty on them and compares
 * what is left on disk, both in the trash and beside it. The contents are laid out first and read
 * back after the call by one of three helpers: the names in one folder, a whole subtree with links
 * shown as links, or raw bytes for names that QString cannot carry. What lies outside the trash
 * matters as much as what lies in it, since a link that is followed would delete it.
 */
#include "Platform/Freedesktop/Trash.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void put(const QString& path, const QByteArray& bytes = "x")
{
    // The first two tests make no folders before they call this, so they count on the write helper
    // to create the missing parents.
    TestFiles::write(path, bytes);
}

QStringList entries(const QString& folder)
{
    // QDir lists dangling links only with the System filter. Without it a link left in the trash
    // would go unseen and the emptiness checks would pass. A missing folder gives an empty list
    // too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The names in `folder` as the file system holds them, also those that are no valid text.
QList<QByteArray> rawEntries(const QString& folder)
{
    QList<QByteArray> names;
    // Reads through the C library because QDir would decode the names. A folder that cannot be
    // opened gives the same empty list as an empty one.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir))
        if (QByteArray(entry->d_name) != "." && QByteArray(entry->d_name) != "..")
            names << QByteArray(entry->d_name);
    ::closedir(dir);
    return names;
}

// Everything below `folder`, as "relative/path" lines, links as "path -> target".
QStringList tree(const QString& folder)
{
    QStringList lines;
    for (const QString& name : entries(folder)) {
        // The link check has to come before isDir, which follows links: a link to a folder would
        // otherwise be walked as a real one. A folder with nothing in it adds no line, so tree
        // shows files and links but not empty folders.
        const QFileInfo info(folder + "/" + name);
        if (info.isSymLink())
            lines << name + " -> " + info.symLinkTarget();
        else if (info.isDir())
            for (const QString& inner : tree(info.filePath()))
                lines << name + "/" + inner;
        else
            lines << name;
    }
    return lines;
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
    // "orphan" has an info file but no counterpart in files, so info must be cleared by its own
    // contents and not just by what files holds.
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
    EXPECT_TRUE(Trash::empty(home.filePath("no-trash-here")));
}

TEST(Trash, LinkedFoldersInPlaceOfItsPartsLeadNowhere)
{
    // A link standing in for a part of the trash: what it points at lies outside and survives,
    // with every sub-folder.
    for (const char* part : {"files", "expunged", "info"}) {
        SCOPED_TRACE(part);
        QTemporaryDir home;
        const QString trash = home.filePath("Trash");
        const QString outside = home.filePath("documents");
        put(outside + "/letter.odt");
        put(outside + "/photos/2026/beach.jpg");
        put(outside + "/notes.trashinfo");
        put(trash + "/files/report.pdf");
        put(trash + "/info/report.pdf.trashinfo");
        // Recorded before the link exists, as three lines: letter.odt, notes.trashinfo and
        // photos/2026/beach.jpg.
        const QStringList before = tree(outside);
        // The link can only be made once the real folder has freed the name. For "expunged" there
        // is no folder yet and nothing to remove.
        QDir(trash + "/" + part).removeRecursively();
        ASSERT_TRUE(QFile::link(outside, trash + "/" + part));

        QString error;
        EXPECT_TRUE(Trash::empty(trash, &error)) << error.toStdString();
        EXPECT_EQ(tree(outside), before);
        // Had the link stayed in place, listing this path would lead through it and show the
        // outside files.
        EXPECT_EQ(tree(trash + "/files"), QStringList());
        EXPECT_EQ(tree(trash + "/info"), QStringList());
        EXPECT_FALSE(QFileInfo(trash + "/" + part).isSymLink());
    }
}

TEST(Trash, NamesThatAreNoTextAreRemovedToo)
{
    QTemporaryDir home;
    const QString trash = home.filePath("Trash");
    const QByteArray base = QFile::encodeName(trash);
    const QByteArray odd = "caf\xe9 \xff\xfe"; // Latin-1 and stray bytes: no valid UTF-8
    // mkdir makes one level at a time, so parents stand before their children in this list.
    for (const QByteArray& folder : {base, base + "/files", base + "/info", base + "/expunged",
                                     base + "/files/" + odd, base + "/expunged/" + odd})
        ASSERT_EQ(::mkdir(folder.constData(), 0700), 0) << folder.constData();
    for (const QByteArray& file : {base + "/files/" + odd + ".txt", base + "/files/" + odd + "/" + odd,
                                   base + "/info/" + odd + ".trashinfo", base + "/info/" + odd + ".txt.trashinfo",
                                   base + "/expunged/" + odd + "/" + odd}) {
        // O_EXCL makes a name that already exists fail the test instead of being opened again.
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << file.constData();
        ::close(fd);
    }

    QString error;
    EXPECT_TRUE(Trash::empty(trash, &error)) << error.toStdString();
    for (const char* part : {"/files", "/info", "/expunged"})
        EXPECT_EQ(rawEntries(trash + part), QList<QByteArray>()) << part;
}
