#include "Services/Core/AppPaths.h"

#include "Platform/Files/FileSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// In `base`: a folder "<name>" with `mode`, a link "link" to it and an empty regular file "file".
struct FolderLinkAndFile {
    QString folder, link, file;
};
FolderLinkAndFile makeFolderLinkAndFile(const QTemporaryDir& base, const QString& name, mode_t mode)
{
    FolderLinkAndFile made{base.path() + QLatin1Char('/') + name, base.path() + QStringLiteral("/link"),
                           base.path() + QStringLiteral("/file")};
    EXPECT_EQ(::mkdir(QFile::encodeName(made.folder).constData(), mode), 0);
    EXPECT_TRUE(QFile::link(made.folder, made.link));
    QFile f(made.file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return made;
}
} // namespace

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
    const auto [closed, link, file] = makeFolderLinkAndFile(base, QStringLiteral("closed"), 0700);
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

// The check behind a shared folder name in the temporary folder: made when missing, written into
// only as a real directory of this user.
TEST(AppPaths, AnOwnedFolderIsMadeOrARealDirectoryOfThisUser)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const auto [own, link, file] = makeFolderLinkAndFile(base, QStringLiteral("own"), 0755);
    const QString others = base.path() + QStringLiteral("/others");
    ASSERT_EQ(::mkdir(QFile::encodeName(others).constData(), 0700), 0);
    // Only the superuser can give a folder away; elsewhere that case is left out.
    const bool othersOwned = ::chown(QFile::encodeName(others).constData(), 65534, 65534) == 0;

    const QString notOwned = QStringLiteral("The folder \"%1\" is not a directory owned by this user");
    struct Case {
        const char* what;
        QString path;
        std::optional<QString> expected; // a prefix of the refusal
    };
    std::vector<Case> cases = {
        {"missing: made", base.path() + QStringLiteral("/new"), std::nullopt},
        {"a directory of this user, even an open one", own, std::nullopt},
        {"a link to one", link, notOwned.arg(link)},
        {"a regular file", file, notOwned.arg(file)},
        {"below a missing folder", base.path() + QStringLiteral("/missing/new"),
         QStringLiteral("Could not create the folder \"%1/missing/new\": ").arg(base.path())},
    };
    if (othersOwned)
        cases.push_back({"a directory of another user", others, notOwned.arg(others)});
    for (const Case& c : cases) {
        const std::optional<QString> refusal = FileSteps::makeOwnedFolder(c.path);
        ASSERT_EQ(refusal.has_value(), c.expected.has_value()) << c.what << ": " << refusal.value_or(QString()).toStdString();
        if (refusal) {
            EXPECT_TRUE(refusal->startsWith(*c.expected)) << c.what << ": " << refusal->toStdString();
        }
    }
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(base.path() + QStringLiteral("/new")).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "a refused link is left as it is";
}
