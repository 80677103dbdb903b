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
#include <cstddef>
#include <cstring>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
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

// A user without privileges: the administrator may open any file, so file modes count only for
// another user. The tests that need one run as `nobody` where they run as the administrator.
constexpr uid_t kUnprivileged = 65534;

bool isAdministrator()
{
    return ::getuid() == 0;
}

// Runs `work` in a child process once `enter` has made it ready (`enter` returns what failed, empty
// when nothing did) and returns what `work` returned (the faults it found). No event loop runs
// there, while this one runs its own, as a running copy does.
QString inChildProcess(const std::function<QString()>& enter, const std::function<QString()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        QByteArray result = enter().toUtf8();
        if (result.isEmpty())
            result = work().toUtf8();
        (void)!::write(channel[1], result.constData(), size_t(result.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    // This process answers the child meanwhile, as a running copy does.
    QByteArray result;
    char buffer[512];
    for (;;) {
        QCoreApplication::processEvents();
        pollfd p{channel[0], POLLIN, 0};
        if (::poll(&p, 1, 20) == 0)
            continue;
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n > 0)
            result.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("the child process ended with status %1: %2").arg(status).arg(QString::fromUtf8(result));
    return QString::fromUtf8(result);
}

// Runs `work` as a user without privileges: here when this process has none, else in a child
// process that takes `kUnprivileged`'s ids. `folder` becomes that user's first.
QString asUnprivilegedUser(const QString& folder, const std::function<QString()>& work)
{
    if (!isAdministrator())
        return work();
    if (::chown(QFile::encodeName(folder).constData(), kUnprivileged, kUnprivileged) != 0)
        return QStringLiteral("cannot hand the folder over");
    return inChildProcess(
        [] {
            return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivileged) == 0 && ::setuid(kUnprivileged) == 0
                ? QString()
                : QStringLiteral("cannot take the user's ids");
        },
        work);
}

QString stateName(InstanceLock::State state)
{
    switch (state) {
    case InstanceLock::State::held: return QStringLiteral("held");
    case InstanceLock::State::heldElsewhere: return QStringLiteral("held elsewhere");
    case InstanceLock::State::unavailable: return QStringLiteral("unavailable");
    }
    return QString();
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

    // Once the first copy has gone, a new start holds the lock.
    first.reset();
    InstanceLock next(profile, dir.path());
    EXPECT_EQ(next.acquire(), InstanceLock::State::held);
    EXPECT_TRUE(next.listen());
}

// The lock lives with the profile; a later start whose session folder differs from the holder's
// (another runtime folder, or a fallback one) still finds the lock held and reaches the holder.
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
        const int before = asked;
        EXPECT_TRUE(askFromAnotherThread(second));
        EXPECT_EQ(asked, before + 1);
    }
}

// A start that finds a copy still starting (it holds the lock but does not answer yet) gets its
// answer once that copy listens. Where no lock at all can be made, the start says so.
TEST(InstanceLock, ARequestIsAnsweredOnceTheHolderListens)
{
    QTemporaryDir dir;
    InstanceLock first(dir.path());
    ASSERT_EQ(first.acquire(), InstanceLock::State::held);
    int asked = 0;
    QObject::connect(&first, &InstanceLock::activationRequested, [&] { ++asked; });
    InstanceLock second(dir.path());
    ASSERT_EQ(second.acquire(), InstanceLock::State::heldElsewhere);

    std::atomic<int> answered{-1};
    QThread* asker = QThread::create([&] { answered = second.requestActivation(60000) ? 1 : 0; });
    asker->start();
    // The request waits; the holder starts listening only after it, as a copy whose start is slow.
    ASSERT_TRUE(first.listen());
    while (answered < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    asker->wait();
    delete asker;
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(asked, 1);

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

// A lock file that cannot be made or used in a folder (a folder this user may not write; a link,
// a folder or a pipe at its name) leaves the folder's other locks: the first start runs, a later
// one finds it and asks it to open its panel, and a link at a lock's name is never followed.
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

// A link put at the lock's name while the first copy runs does not let a later start in: the
// folder's other locks are held too.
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

// One copy per profile whatever the lock files have become, for a user without privileges and a
// second start from another session (another runtime folder: ssh, cron, su, a second login):
// lock files the user may only read, the administrator's files left by a run with sudo, links,
// folders the user may not write, lock files deleted while the first copy runs, and a hard link
// to the user's note at a lock's name. The first start runs, the second finds it (and its process),
// once the first has ended a new start runs, no link is followed and the note keeps its text.
TEST(InstanceLock, WhateverTheLockFilesHaveBecomeOneCopyRunsAcrossSessions)
{
    const QString lockName = QStringLiteral("org.ridgelark.Ridgelark.lock");
    // Every lock file a start may use: in the profile's folders and in both sessions' folders.
    const auto everyLockFile = [](const QDir& root) {
        const QStringList profile{root.filePath("config"), root.filePath("data")};
        QStringList files = InstanceLock(profile, QString()).lockPaths();
        for (const char* session : {"session-a", "session-b"})
            for (const QString& folder : profile)
                files << InstanceLock(profile, root.filePath(session)).runtimeLockPath(folder);
        return files;
    };
    const auto makeFiles = [&](const QDir& root, uid_t owner, QFile::Permissions mode) {
        for (const QString& file : everyLockFile(root)) {
            TestFiles::write(file, "");
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), owner, owner), 0);
            ASSERT_TRUE(QFile::setPermissions(file, mode));
        }
    };
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    struct Case {
        const char* name;
        bool administratorsFiles; // files of another user: only the administrator can make them
        std::function<void(const QDir& root)> before;    // made as the administrator where there is one
        std::function<void(const QDir& root)> whileHeld = nullptr; // done by the user while the first copy runs
    };
    const Case cases[] = {
        {"the user's own lock files at 0444", false,
         [&](const QDir& root) { makeFiles(root, isAdministrator() ? kUnprivileged : ::getuid(), readOnly); }},
        {"the administrator's lock files at 0600", true,
         [&](const QDir& root) { makeFiles(root, 0, QFile::ReadOwner | QFile::WriteOwner); }},
        {"the administrator's lock files at 0644", true,
         [&](const QDir& root) { makeFiles(root, 0, readOnly | QFile::WriteOwner); }},
        {"dangling links at every lock", false,
         [&](const QDir& root) {
             for (const QString& file : everyLockFile(root))
                 ASSERT_TRUE(QFile::link(root.filePath("nowhere"), file));
         }},
        {"profile folders the user may not write", false,
         [&](const QDir& root) {
             for (const char* folder : {"config", "data"})
                 ASSERT_TRUE(QFile::setPermissions(root.filePath(folder), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
         }},
        {"every lock file deleted while the first copy runs", false, nullptr,
         [&](const QDir& root) {
             for (const QString& file : everyLockFile(root))
                 QFile::remove(file);
         }},
        {"hard links to the user's note at the profile's locks", false,
         [&](const QDir& root) {
             for (const char* folder : {"config", "data"})
                 ASSERT_EQ(::link(QFile::encodeName(root.filePath("data/note.txt")).constData(),
                                  QFile::encodeName(root.filePath(QString::fromLatin1(folder) + "/" + lockName)).constData()),
                           0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.administratorsFiles && !isAdministrator())
            continue; // only the administrator can leave a file of another user
        QTemporaryDir dir(QStringLiteral("/tmp/ridgelark-lock-XXXXXX"));
        const QDir root(dir.path());
        for (const char* folder : {"config", "data", "session-a", "session-b"})
            ASSERT_TRUE(root.mkpath(folder));
        TestFiles::write(root.filePath("data/note.txt"), "my note");
        if (isAdministrator()) {
            for (const char* path : {"config", "data", "session-a", "session-b", "data/note.txt"})
                ASSERT_EQ(::chown(QFile::encodeName(root.filePath(path)).constData(), kUnprivileged, kUnprivileged), 0);
        }
        if (c.before)
            c.before(root);

        const QString faults = asUnprivilegedUser(dir.path(), [&] {
            QStringList found;
            const auto expect = [&found](const QString& what, InstanceLock::State got, InstanceLock::State wanted) {
                if (got != wanted)
                    found << QStringLiteral("%1: %2, not %3").arg(what, stateName(got), stateName(wanted));
            };
            const QStringList profile{root.filePath("config"), root.filePath("data")};
            auto first = std::make_unique<InstanceLock>(profile, root.filePath("session-a"));
            expect("the first start", first->acquire(), InstanceLock::State::held);
            if (c.whileHeld)
                c.whileHeld(root);
            InstanceLock second(profile, root.filePath("session-b"));
            expect("a start from another session", second.acquire(), InstanceLock::State::heldElsewhere);
            if (second.holderPid() != qint64(::getpid()))
                found << QStringLiteral("the holder's process is %1").arg(second.holderPid());
            first.reset();
            InstanceLock next(profile, root.filePath("session-b"));
            expect("a start once the first has ended", next.acquire(), InstanceLock::State::held);
            return found.join(QStringLiteral("; "));
        });
        EXPECT_EQ(faults.toStdString(), "");
        EXPECT_FALSE(QFileInfo::exists(root.filePath("nowhere"))) << "a link was followed";
        EXPECT_EQ(TestFiles::read(root.filePath("data/note.txt")), QByteArray("my note"));
        for (const char* folder : {"config", "data"})
            QFile::setPermissions(root.filePath(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// What another process may do to a profile's abstract names (anyone may take one) and where a
// later start comes from. Another user's process that took the names first, whether it listens,
// does not listen or keeps its queue full, neither keeps this copy out nor stalls its start, and
// a later start of this user still finds it and has it open its panel: at its socket in the
// session folder, as does a start in another network namespace, which cannot reach the names.
// Another user's start finds the running copy but does not open its panel.
TEST(InstanceLock, OnlyThisUsersProcessesHoldTheProfileOrOpenThePanel)
{
    if (!isAdministrator())
        GTEST_SKIP() << "needs a second user: runs as the administrator";
    enum class Squatter { none, bound, listening, fullQueue };
    enum class Second { here, otherNetwork, otherUser };
    const struct {
        const char* name;
        Squatter squatter;
        Second second;
    } cases[] = {
        {"nobody else; a second start here", Squatter::none, Second::here},
        {"another user's name that does not listen", Squatter::bound, Second::here},
        {"another user's name that listens", Squatter::listening, Second::here},
        {"another user's name with a full queue", Squatter::fullQueue, Second::here},
        {"a second start in another network namespace", Squatter::none, Second::otherNetwork},
        {"another user's name; a second start in another network namespace", Squatter::fullQueue, Second::otherNetwork},
        {"a start of another user", Squatter::none, Second::otherUser},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir(QStringLiteral("/tmp/ridgelark-lock-XXXXXX"));
        const QDir root(dir.path());
        ASSERT_TRUE(root.mkpath("config") && root.mkpath("data") && root.mkpath("session"));
        ASSERT_TRUE(QFile::setPermissions(root.filePath("session"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QStringList profile{root.filePath("config"), root.filePath("data")}; // the administrator's
        const QString session = root.filePath("session");

        // The other user takes the profile's names first.
        int ready[2], done[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(done), 0);
        pid_t squatter = -1;
        if (c.squatter != Squatter::none) {
            QList<QByteArray> names;
            for (const QString& folder : profile)
                names << InstanceLock::socketName(InstanceLock::folderIdentity(folder));
            squatter = ::fork();
            if (squatter == 0) {
                char result = 'n';
                if (::setgroups(0, nullptr) == 0 && ::setgid(kUnprivileged) == 0 && ::setuid(kUnprivileged) == 0) {
                    result = 'y';
                    for (const QByteArray& name : names) {
                        sockaddr_un address{};
                        address.sun_family = AF_UNIX;
                        std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
                        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
                        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0
                            || (c.squatter != Squatter::bound && ::listen(fd, c.squatter == Squatter::fullQueue ? 0 : 8) != 0))
                            result = 'n';
                        // It connects to itself until its queue takes no more.
                        while (c.squatter == Squatter::fullQueue
                               && ::connect(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0),
                                            reinterpret_cast<const sockaddr*>(&address), length)
                                   == 0) {
                        }
                    }
                }
                (void)!::write(ready[1], &result, 1);
                (void)!::read(done[0], &result, 1);
                ::_exit(0);
            }
            char squatting = 0;
            ASSERT_EQ(::read(ready[0], &squatting, 1), 1);
            ASSERT_EQ(squatting, 'y');
        }

        auto first = std::make_unique<InstanceLock>(profile, session);
        EXPECT_EQ(stateName(first->acquire()).toStdString(), "held");
        const bool listening = first->listen();
        EXPECT_TRUE(listening);
        if (listening) {
            int asked = 0;
            QObject::connect(first.get(), &InstanceLock::activationRequested, [&] { ++asked; });

            const auto secondStart = [&]() -> QString {
                InstanceLock second(profile, session);
                const InstanceLock::State state = second.acquire();
                if (state != InstanceLock::State::heldElsewhere)
                    return QStringLiteral("the second start: %1, not held elsewhere").arg(stateName(state));
                if (c.second == Second::otherUser)
                    return second.requestActivation(60000) ? QStringLiteral("the other user's request was answered") : QString();
                if (second.holderPid() != qint64(c.second == Second::here ? ::getpid() : ::getppid()))
                    return QStringLiteral("the holder's process is %1").arg(second.holderPid());
                return second.requestActivation(60000) ? QString() : QStringLiteral("the request was not answered");
            };
            QString faults;
            switch (c.second) {
            case Second::here: {
                std::atomic<bool> finished = false;
                QThread* asker = QThread::create([&] {
                    faults = secondStart();
                    finished = true;
                });
                asker->start();
                while (!finished)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                asker->wait();
                delete asker;
                break;
            }
            case Second::otherNetwork:
                faults = inChildProcess(
                    [] { return ::unshare(CLONE_NEWNET) == 0 ? QString() : QStringLiteral("no network namespace of its own"); },
                    secondStart);
                break;
            case Second::otherUser: faults = asUnprivilegedUser(dir.path(), secondStart); break;
            }
            QCoreApplication::processEvents();
            EXPECT_EQ(faults.toStdString(), "");
            EXPECT_EQ(asked, c.second == Second::otherUser ? 0 : 1);
        }
        first.reset();

        if (squatter > 0) {
            (void)!::write(done[1], "x", 1);
            ::waitpid(squatter, nullptr, 0);
        }
        for (const int fd : {ready[0], ready[1], done[0], done[1]})
            ::close(fd);
    }
}
