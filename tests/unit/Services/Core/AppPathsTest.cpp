#include "Services/Core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class EnvScope {
public:
    explicit EnvScope(const char* name) : name_(name), had_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {}
    ~EnvScope()
    {
        if (had_)
            qputenv(name_, value_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray value_;
};

} // namespace

TEST(AppPaths, FilesLiveInTheRidgelarkFolderOfTheDataHome)
{
    const QString file = AppPaths::appSupportFile(QStringLiteral("grid.json"));
    EXPECT_EQ(file, qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Ridgelark/grid.json"));
    EXPECT_TRUE(QFileInfo(QFileInfo(file).absolutePath()).isDir());
}

TEST(AppPaths, WithoutADataHomeAPrivateTemporaryFolderIsUsedNeverASquattedName)
{
    EnvScope xdg("XDG_DATA_HOME"), home("HOME"), tmp("TMPDIR");
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    // Someone else holds the predictable name as a plain file.
    const QString squatted = base.path() + QStringLiteral("/ridgelark-%1").arg(::getuid());
    QFile f(squatted);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    qputenv("TMPDIR", QFile::encodeName(base.path()));

    const QString file = AppPaths::appSupportFile(QStringLiteral("grid.json"));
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
