#include "Platform/Process/InstanceLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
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
