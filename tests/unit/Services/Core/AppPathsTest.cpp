#include "Services/Core/AppPaths.h"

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
    QProcessEnvironment environment;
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
    QProcessEnvironment environment;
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
