#include "Platform/Files/FileSteps.h"

#include "support/BindMount.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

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
