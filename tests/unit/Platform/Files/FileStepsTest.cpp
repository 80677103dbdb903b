#include "Platform/Files/FileSteps.h"

#include "support/BindMount.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A folder `outside` with a file in it, beside the path a case removes.
struct RemovalFixture {
    QTemporaryDir root;
    QString outside = root.filePath(QStringLiteral("outside"));
    QString target = root.filePath(QStringLiteral("target"));
    RemovalFixture() { TestFiles::write(outside + "/keep.txt", "mine"); }
    bool outsideIntact() const { return TestFiles::read(outside + "/keep.txt") == "mine"; }
    bool targetLeft() const
    {
        const QFileInfo info(target);
        return info.exists() || info.isSymLink();
    }
};

} // namespace

// Everything at the path goes, a link itself and never what it points to.
TEST(FileStepsRemoval, RemovesTheWholeTreeAndNoLinksTarget)
{
    const struct {
        const char* name;
        std::function<void(const RemovalFixture&)> make;
    } cases[] = {
        {"nothing there", [](const RemovalFixture&) {}},
        {"a file", [](const RemovalFixture& f) { TestFiles::write(f.target, "x"); }},
        {"files and folders, hidden and empty ones too",
         [](const RemovalFixture& f) {
             TestFiles::write(f.target + "/a", "x");
             TestFiles::write(f.target + "/.hidden", "x");
             TestFiles::write(f.target + "/d/e/f", "x");
             QDir().mkpath(f.target + "/empty/inside");
         }},
        {"links inside to the folder, a file and nothing outside",
         [](const RemovalFixture& f) {
             QDir().mkpath(f.target + "/d");
             QFile::link(f.outside, f.target + "/to-folder");
             QFile::link(f.outside + "/keep.txt", f.target + "/d/to-file");
             QFile::link(f.outside + "/missing", f.target + "/dangling");
         }},
        {"the path itself a link to the folder outside", [](const RemovalFixture& f) { QFile::link(f.outside, f.target); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalFixture f;
        c.make(f);
        EXPECT_EQ(FileSteps::removeTree(f.target), std::nullopt);
        EXPECT_FALSE(f.targetLeft());
        EXPECT_TRUE(f.outsideIntact());
        EXPECT_EQ(QDir(f.outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
    }
}

// A folder mounted inside (here the outside folder, bound onto a folder of the tree) is another
// file system's: it is left as it is, with the folders that lead to it, and the removal says so.
// A path that is itself a mount point is not touched at all.
TEST(FileStepsRemoval, StopsAtMountPoints)
{
    {
        RemovalFixture f;
        TestFiles::write(f.target + "/a", "x");
        TestFiles::write(f.target + "/sub/b", "x");
        QDir().mkpath(f.target + "/sub/mounted");
        const BindMount mount(f.outside, f.target + "/sub/mounted");
        if (!mount.mounted())
            GTEST_SKIP() << mount.why().toStdString();
        const std::optional<QString> left = FileSteps::removeTree(f.target);
        ASSERT_TRUE(left.has_value());
        EXPECT_TRUE(left->contains(f.target + "/sub/mounted")) << left->toStdString();
        EXPECT_TRUE(f.outsideIntact());
        EXPECT_TRUE(QFileInfo::exists(f.target + "/sub/mounted/keep.txt"));
        EXPECT_FALSE(QFileInfo::exists(f.target + "/a"));
        EXPECT_FALSE(QFileInfo::exists(f.target + "/sub/b"));
    }
    {
        RemovalFixture f;
        QDir().mkpath(f.target);
        const BindMount mount(f.outside, f.target);
        ASSERT_TRUE(mount.mounted()) << mount.why().toStdString();
        const std::optional<QString> left = FileSteps::removeTree(f.target);
        ASSERT_TRUE(left.has_value());
        EXPECT_TRUE(left->contains("mount point")) << left->toStdString();
        EXPECT_TRUE(f.outsideIntact());
        EXPECT_TRUE(QFileInfo::exists(f.target + "/keep.txt"));
    }
}

// A folder is removed through the descriptor it was opened and checked with. Whatever takes its
// name after that (a link to a folder of the user's, the user's folder itself, a mount) stays
// whole, and the removal says so; the content of the folder that was opened goes, wherever it is
// by then.
TEST(FileStepsRemoval, RemovesTheFolderItOpenedWhateverTakesItsName)
{
    const auto exchange = [](const QString& a, const QString& b) {
        ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                              RENAME_EXCHANGE),
                  0);
    };
    struct Case {
        const char* name;
        // Changes the name once the folder is open; returns where the opened folder is then.
        std::function<QString(const RemovalFixture&, std::unique_ptr<BindMount>&)> swap;
        const char* why; // what the removal says; nothing when nothing is left at the name
    };
    const Case cases[] = {
        {"nothing changes", [](const RemovalFixture& f, auto&) { return f.target; }, nullptr},
        {"a link to the user's folder swapped in",
         [&](const RemovalFixture& f, auto&) {
             const QString aside = f.root.filePath(QStringLiteral("aside"));
             QFile::link(f.outside, aside);
             exchange(f.target, aside);
             return aside;
         },
         "changed while it was being removed; what is there now was left as it is"},
        {"the user's folder swapped in",
         [&](const RemovalFixture& f, auto&) {
             exchange(f.target, f.outside);
             return f.outside;
         },
         "changed while it was being removed; what is there now was left as it is"},
        {"the folder moved away",
         [](const RemovalFixture& f, auto&) {
             const QString moved = f.root.filePath(QStringLiteral("moved"));
             QDir().rename(f.target, moved);
             return moved;
         },
         nullptr},
        {"the user's folder mounted on the name",
         [](const RemovalFixture& f, std::unique_ptr<BindMount>& mount) {
             mount = std::make_unique<BindMount>(f.outside, f.target);
             return f.target;
         },
         // Last: a test that may not mount skips here.
         "is a mount point; it was left as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemovalFixture f;
        TestFiles::write(f.target + "/a", "x");
        TestFiles::write(f.target + "/d/e", "x");
        QFile::link(f.outside, f.target + "/d/to-outside");
        FileSteps steps{QDir::tempPath()};
        const FileSteps::Folder folder(f.target);
        ASSERT_TRUE(folder.opened()) << folder.why().toStdString();
        std::unique_ptr<BindMount> mount;
        const QString opened = c.swap(f, mount);
        if (mount && !mount->mounted())
            GTEST_SKIP() << mount->why().toStdString();
        const std::optional<QString> left = steps.removeFolder(folder);
        if (c.why) {
            ASSERT_TRUE(left.has_value());
            EXPECT_TRUE(left->startsWith(f.target + " " + c.why)) << left->toStdString();
            // What took the name is whole: the user's file is there, through the link or not.
            EXPECT_EQ(TestFiles::read(f.target + "/keep.txt"), "mine");
        } else {
            EXPECT_EQ(left, std::nullopt) << left.value_or(QString()).toStdString();
            EXPECT_FALSE(f.targetLeft());
            EXPECT_TRUE(f.outsideIntact());
        }
        mount.reset();
        EXPECT_EQ(QDir(opened).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
            << opened.toStdString();
    }
}
