#include "Services/Core/AppPaths.h"

#include "Platform/FileSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(AppPaths, FilesLiveInTheRidgelarkFolderOfTheDataHome)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    Environment environment;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent/home"));
    const QString file = AppPaths::appSupportFile(QStringLiteral("grid.json"), environment);
    EXPECT_EQ(file, data.path() + QStringLiteral("/Ridgelark/grid.json"));
    EXPECT_TRUE(QFileInfo(QFileInfo(file).absolutePath()).isDir());
}

TEST(AppPaths, WithoutADataHomeAPrivateTemporaryFolderIsUsedNeverASquattedName)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // Someone else holds the predictable name as a plain file.
    const QString squatted = base.path() + QStringLiteral("/ridgelark-%1").arg(::getuid());
    QFile f(squatted);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // No data home, no home folder.
    Environment environment;
    environment.insert(QStringLiteral("TMPDIR"), base.path());

    const QString file = AppPaths::appSupportFile(QStringLiteral("grid.json"), environment);
    const QString folder = QFileInfo(file).absolutePath();
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("grid.json"));
    EXPECT_EQ(QFileInfo(folder).fileName(), QStringLiteral("Ridgelark"));
    const QString privateFolder = QFileInfo(folder).absolutePath();
    EXPECT_TRUE(privateFolder.startsWith(squatted + QLatin1Char('-'))) << privateFolder.toStdString();
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(privateFolder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// The check behind the private temporary folder (links refused, an open folder shut) and the
// runtime folder (links followed, an open folder refused and left as it is).
TEST(AppPaths, APrivateFolderIsADirectoryOfThisUserThatNobodyElseCanReach)
{
    using Links = FileSteps::Links;
    using Others = FileSteps::Others;
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString closed = base.path() + QStringLiteral("/closed");
    const QString link = base.path() + QStringLiteral("/link");
    const QString file = base.path() + QStringLiteral("/file");
    ASSERT_EQ(::mkdir(QFile::encodeName(closed).constData(), 0700), 0);
    ASSERT_TRUE(QFile::link(closed, link));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto mode = [](const QString& path) {
        struct stat st{};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };

    struct Case {
        const char* what;
        QString path;
        Links links;
        Others others;
        bool expected;
    };
    const Case cases[] = {
        {"a closed directory", closed, Links::refuse, Others::refuse, true},
        {"a link refused", link, Links::refuse, Others::shutOut, false},
        {"a link followed", link, Links::follow, Others::refuse, true},
        {"a regular file", file, Links::follow, Others::shutOut, false},
        {"nothing", base.path() + QStringLiteral("/missing"), Links::follow, Others::shutOut, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSteps::isPrivateFolder(c.path, c.links, c.others), c.expected) << c.what;

    const QString open = base.path() + QStringLiteral("/open");
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0700), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    EXPECT_FALSE(FileSteps::isPrivateFolder(open, Links::follow, Others::refuse));
    EXPECT_EQ(mode(open), 0755u) << "a refused folder is left as it is";
    EXPECT_TRUE(FileSteps::isPrivateFolder(open, Links::refuse, Others::shutOut));
    EXPECT_EQ(mode(open), 0700u);
}
