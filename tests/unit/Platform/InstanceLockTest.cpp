#include "Platform/InstanceLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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
    auto first = std::make_unique<InstanceLock>(dir.path(), "config\ndata");
    ASSERT_EQ(first->acquire(), InstanceLock::State::held);
    ASSERT_TRUE(first->listen());
    int asked = 0;
    QObject::connect(first.get(), &InstanceLock::activationRequested, [&] { ++asked; });

    InstanceLock other(dir.path(), "config\nother data");
    EXPECT_EQ(other.acquire(), InstanceLock::State::held);

    InstanceLock second(dir.path(), "config\ndata");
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
    InstanceLock next(dir.path(), "config\ndata");
    EXPECT_EQ(next.acquire(), InstanceLock::State::held);
    EXPECT_TRUE(next.listen());
}

// The lock lives with the profile; a later start whose session folder differs from the holder's
// (another runtime folder, or a fallback one) still finds the lock held and reaches the holder
// through the socket its lock file names.
TEST(InstanceLock, ALaterStartFromAnotherSessionFolderFindsTheHolder)
{
    QTemporaryDir profile, holderSession, otherSession;
    InstanceLock first(profile.path(), holderSession.path(), "config\ndata");
    ASSERT_EQ(first.acquire(), InstanceLock::State::held);
    ASSERT_TRUE(first.listen());
    int asked = 0;
    QObject::connect(&first, &InstanceLock::activationRequested, [&] { ++asked; });

    for (const QString& session : {otherSession.path(), otherSession.filePath("missing")}) {
        SCOPED_TRACE(session.toStdString());
        InstanceLock second(profile.path(), session, "config\ndata");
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
    InstanceLock first(dir.path(), "p");
    ASSERT_EQ(first.acquire(), InstanceLock::State::held);
    InstanceLock second(dir.path(), "p");
    ASSERT_EQ(second.acquire(), InstanceLock::State::heldElsewhere);
    EXPECT_FALSE(second.requestActivation(100));

    InstanceLock nowhere(dir.filePath("missing/folder"), "p");
    EXPECT_EQ(nowhere.acquire(), InstanceLock::State::unavailable);
}
