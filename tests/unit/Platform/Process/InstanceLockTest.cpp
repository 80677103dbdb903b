#include "Platform/Process/InstanceLock.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The request blocks until answered, so it runs on a thread while this one serves the socket.
bool askFromAnotherThread(const InstanceLock& lock)
{
    std::atomic<int> answered{-1};
    QThread* asker = QThread::create([&] { answered = lock.requestActivation(5000) ? 1 : 0; });
    asker->start();
    const QDeadlineTimer deadline(10000);
    while (answered < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    asker->wait();
    delete asker;
    return answered == 1;
}

} // namespace

// The first copy on a profile holds the lock; a later one on the same profile finds it held and
// can ask the first to open its panel; another profile, or the same one after the first ended,
// runs freely.
TEST(InstanceLock, OneHolderPerProfileAndLaterStartsAskItToShowItself)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("config") && QDir(dir.path()).mkpath("data") && QDir(dir.path()).mkpath("other"));
    const QStringList profile{dir.filePath("config"), dir.filePath("data")};
    auto first = std::make_unique<InstanceLock>(profile, dir.path());
    ASSERT_EQ(first->acquire(), InstanceLock::State::held);
    ASSERT_TRUE(first->listen());
    int asked = 0;
    QObject::connect(first.get(), &InstanceLock::activationRequested, [&] { ++asked; });

    InstanceLock other(QStringList{dir.filePath("other")}, dir.path());
    EXPECT_EQ(other.acquire(), InstanceLock::State::held);

    InstanceLock second(profile, dir.path());
    ASSERT_EQ(second.acquire(), InstanceLock::State::heldElsewhere);
    EXPECT_EQ(second.holderPid(), qint64(::getpid()));

    // Asked twice, as a user might start the program again.
    for (int round = 1; round <= 2; ++round) {
        EXPECT_TRUE(askFromAnotherThread(second));
        EXPECT_EQ(asked, round);
    }

    // Once the first copy has gone, a new start holds the lock, even over the socket file a
    // killed copy would have left behind.
    const QString socket = first->socketPath();
    first.reset();
    QFile(socket).open(QIODevice::WriteOnly);
    InstanceLock next(profile, dir.path());
    EXPECT_EQ(next.acquire(), InstanceLock::State::held);
    EXPECT_TRUE(next.listen());
}

// The lock lives with the profile; a later start whose session folder differs from the holder's
// (another runtime folder, or a fallback one) still finds the lock held and reaches the holder
// through the socket its lock file names.
TEST(InstanceLock, ALaterStartFromAnotherSessionFolderFindsTheHolder)
{
    QTemporaryDir profile, holderSession, otherSession;
    InstanceLock first(QStringList{profile.path()}, holderSession.path());
    ASSERT_EQ(first.acquire(), InstanceLock::State::held);
    ASSERT_TRUE(first.listen());
    int asked = 0;
    QObject::connect(&first, &InstanceLock::activationRequested, [&] { ++asked; });

    for (const QString& session : {otherSession.path(), otherSession.filePath("missing")}) {
        SCOPED_TRACE(session.toStdString());
        InstanceLock second(QStringList{profile.path()}, session);
        ASSERT_EQ(second.acquire(), InstanceLock::State::heldElsewhere);
        EXPECT_EQ(second.holderPid(), qint64(::getpid()));
        EXPECT_EQ(second.holderSocketPath(), first.socketPath());
        const int before = asked;
        EXPECT_TRUE(askFromAnotherThread(second));
        EXPECT_EQ(asked, before + 1);
    }
}

// Nobody listening (a copy still starting, or one that cannot listen): the request says so at once.
TEST(InstanceLock, RequestWithoutListenerIsUnanswered)
{
    QTemporaryDir dir;
    InstanceLock first(dir.path());
    ASSERT_EQ(first.acquire(), InstanceLock::State::held);
    InstanceLock second(dir.path());
    ASSERT_EQ(second.acquire(), InstanceLock::State::heldElsewhere);
    EXPECT_FALSE(second.requestActivation(100));

    InstanceLock nowhere(dir.filePath("missing/folder"));
    EXPECT_EQ(nowhere.acquire(), InstanceLock::State::unavailable);
}

// A profile is its folders, not their spelling: a second start that reaches the configuration or
// the data folder of a running copy, through a link or by another path, or that shares only one
// of the two, finds the first copy; only one with folders of its own runs beside it.
TEST(InstanceLock, TheProfileIsWhatTheFoldersAreNotHowTheyAreSpelled)
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    for (const char* folder : {"home/.config/Ridgelark", "home/.local/share/Ridgelark", "other/config/Ridgelark",
                               "other/data/Ridgelark", "shared/Ridgelark"})
        ASSERT_TRUE(root.mkpath(folder));
    ASSERT_TRUE(QFile::link(root.filePath("home"), root.filePath("home-link")));
    ASSERT_TRUE(QFile::link(root.filePath("home/.config"), root.filePath("config-link")));
    const QString config = root.filePath("home/.config/Ridgelark"), data = root.filePath("home/.local/share/Ridgelark");
    const struct {
        const char* name;
        QStringList folders;
        InstanceLock::State second;
    } cases[] = {
        {"the same paths", {config, data}, InstanceLock::State::heldElsewhere},
        {"home through a link", {root.filePath("home-link/.config/Ridgelark"), root.filePath("home-link/.local/share/Ridgelark")},
         InstanceLock::State::heldElsewhere},
        {"configuration home through a link", {root.filePath("config-link/Ridgelark"), data}, InstanceLock::State::heldElsewhere},
        {"dots and doubled slashes", {root.filePath("home/./.local/../.config//Ridgelark/"), data},
         InstanceLock::State::heldElsewhere},
        {"the same configuration with another data folder", {config, root.filePath("other/data/Ridgelark")},
         InstanceLock::State::heldElsewhere},
        {"another configuration with the same data folder", {root.filePath("other/config/Ridgelark"), data},
         InstanceLock::State::heldElsewhere},
        {"folders of its own", {root.filePath("other/config/Ridgelark"), root.filePath("other/data/Ridgelark")},
         InstanceLock::State::held},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstanceLock first(QStringList{config, data}, dir.path());
        ASSERT_EQ(first.acquire(), InstanceLock::State::held);
        InstanceLock second(c.folders, dir.path());
        EXPECT_EQ(second.acquire(), c.second);
        if (c.second == InstanceLock::State::heldElsewhere) {
            EXPECT_EQ(second.holderPid(), qint64(::getpid()));
            EXPECT_EQ(second.holderSocketPath(), first.socketPath());
        }
    }

    // One folder for both configuration and data is one lock, held once.
    InstanceLock both(QStringList{root.filePath("shared/Ridgelark"), root.filePath("shared/./Ridgelark")}, dir.path());
    EXPECT_EQ(both.lockPaths().size(), 1);
    EXPECT_EQ(both.acquire(), InstanceLock::State::held);
    EXPECT_EQ(InstanceLock::folderIdentity(root.filePath("home-link/.config/Ridgelark")), InstanceLock::folderIdentity(config));
    EXPECT_NE(InstanceLock::folderIdentity(config), InstanceLock::folderIdentity(data));
    EXPECT_EQ(InstanceLock::folderIdentity(root.filePath("missing")), QString());
}

// A lock file that cannot be made in a folder (a folder this user may not write; a link, a
// folder or a pipe at its name) leaves the folder's lock in the session folder and the other
// folder's: the first start runs, a later one finds it and asks it to open its panel, and a link
// at a lock's name is never followed.
TEST(InstanceLock, ALockThatCannotBeMadeInAFolderStillKeepsASecondCopyOut)
{
    const QString lockName = QStringLiteral("org.ridgelark.Ridgelark.lock");
    struct Case {
        const char* name;
        std::function<void(const QDir& root)> prepare;
        const char* secondData = "data"; // the data folder of the second start
    };
    const auto readOnly = [](const QDir& root, const char* folder) {
        QFile::setPermissions(root.filePath(folder), QFile::ReadOwner | QFile::ExeOwner);
    };
    const Case cases[] = {
        {"the configuration folder read-only", [&](const QDir& root) { readOnly(root, "config"); }},
        {"both folders read-only",
         [&](const QDir& root) {
             readOnly(root, "config");
             readOnly(root, "data");
         }},
        {"the configuration folder read-only, another data folder", [&](const QDir& root) { readOnly(root, "config"); },
         "other"},
        {"a dangling link at the configuration's lock",
         [&](const QDir& root) { ASSERT_TRUE(QFile::link(root.filePath("nowhere"), root.filePath("config/" + lockName))); }},
        {"links to a file at both locks",
         [&](const QDir& root) {
             TestFiles::write(root.filePath("victim"), "keep");
             for (const char* folder : {"config", "data"})
                 ASSERT_TRUE(QFile::link(root.filePath("victim"), root.filePath(QString::fromLatin1(folder) + "/" + lockName)));
         }},
        {"folders at both locks",
         [&](const QDir& root) {
             for (const char* folder : {"config", "data"})
                 ASSERT_TRUE(root.mkpath(QString::fromLatin1(folder) + "/" + lockName));
         }},
        {"pipes at both locks",
         [&](const QDir& root) {
             for (const char* folder : {"config", "data"})
                 ASSERT_EQ(::mkfifo(QFile::encodeName(root.filePath(QString::fromLatin1(folder) + "/" + lockName)).constData(), 0600), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QDir root(dir.path());
        for (const char* folder : {"config", "data", "other", "session"})
            ASSERT_TRUE(root.mkpath(folder));
        c.prepare(root);
        const QStringList profile{root.filePath("config"), root.filePath("data")};
        auto first = std::make_unique<InstanceLock>(profile, root.filePath("session"));
        ASSERT_EQ(first->acquire(), InstanceLock::State::held);
        ASSERT_TRUE(first->listen());
        int asked = 0;
        QObject::connect(first.get(), &InstanceLock::activationRequested, [&] { ++asked; });

        InstanceLock second(QStringList{root.filePath("config"), root.filePath(c.secondData)}, root.filePath("session"));
        EXPECT_EQ(second.acquire(), InstanceLock::State::heldElsewhere);
        EXPECT_EQ(second.holderPid(), qint64(::getpid()));
        EXPECT_TRUE(askFromAnotherThread(second));
        EXPECT_EQ(asked, 1);

        first.reset();
        InstanceLock next(profile, root.filePath("session"));
        EXPECT_EQ(next.acquire(), InstanceLock::State::held);

        EXPECT_FALSE(QFileInfo::exists(root.filePath("nowhere"))) << "a link was followed";
        if (QFileInfo::exists(root.filePath("victim"))) {
            EXPECT_EQ(TestFiles::read(root.filePath("victim")), QByteArray("keep")) << "a link was followed";
        }
        for (const char* folder : {"config", "data"})
            QFile::setPermissions(root.filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// A link put at the lock's name while the first copy runs does not let a later start of the
// session in: the folder's lock in the session folder is held too.
TEST(InstanceLock, ALinkInPlaceOfAHeldLockFileLetsNoSecondCopyIn)
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath("profile") && root.mkpath("session"));
    InstanceLock first(QStringList{root.filePath("profile")}, root.filePath("session"));
    ASSERT_EQ(first.acquire(), InstanceLock::State::held);
    const QString lockFile = first.lockPaths().value(0);
    ASSERT_TRUE(first.heldPaths().contains(lockFile));
    ASSERT_TRUE(QFile::remove(lockFile));
    ASSERT_TRUE(QFile::link(root.filePath("nowhere"), lockFile));

    InstanceLock second(QStringList{root.filePath("profile")}, root.filePath("session"));
    EXPECT_EQ(second.acquire(), InstanceLock::State::heldElsewhere);
    EXPECT_EQ(second.holderPid(), qint64(::getpid()));
    EXPECT_FALSE(QFileInfo::exists(root.filePath("nowhere")));
}
