#include "Platform/Sound/SoundServer.h"

#include "Platform/Sound/PulseLibrary.h"
#include "Platform/Time/Scheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

void SoundServerConnection::Follower::track(pa_operation* operation)
{
    if (!operation)
        return;
    // Finished operations are dropped as new ones come, so the list stays as short as the
    // number of questions in flight.
    std::erase_if(operations_, [](pa_operation* o) {
        if (pulse().pa_operation_get_state(o) == PA_OPERATION_RUNNING)
            return false;
        pulse().pa_operation_unref(o);
        return true;
    });
    operations_.push_back(operation);
}

void SoundServerConnection::Follower::cancelAll()
{
    for (pa_operation* o : operations_) {
        if (pulse().pa_operation_get_state(o) == PA_OPERATION_RUNNING)
            pulse().pa_operation_cancel(o);
        pulse().pa_operation_unref(o);
    }
    operations_.clear();
}

namespace {

// The socket path of a libpulse address that names a local socket ("unix:/path" or "/path");
// empty for anything else (several addresses, a network address).
QString localSocket(const QByteArray& address)
{
    QByteArray path = address.trimmed();
    if (path.startsWith("unix:"))
        path = path.mid(5);
    if (!path.startsWith('/') || path.contains(' '))
        return {};
    return QFile::decodeName(path);
}

} // namespace

QString SoundServerConnection::defaultSocket(const QString& pulseServer, const QString& runtimeFolder)
{
    if (!pulseServer.trimmed().isEmpty())
        return localSocket(QFile::encodeName(pulseServer));
    if (runtimeFolder.isEmpty())
        return {};
    return QDir(runtimeFolder).filePath(QStringLiteral("pulse/native"));
}

QString SoundServerConnection::serverSocket(const QByteArray& serverAddress, const QString& defaultSocket)
{
    return serverAddress.isEmpty() ? defaultSocket : localSocket(serverAddress);
}

bool SoundServerConnection::knownAbsent(const QString& socket)
{
    return !socket.isEmpty() && !QFileInfo::exists(socket);
}

SoundServerConnection::SoundServerConnection(QByteArray serverAddress, QString defaultSocket, QObject* parent)
    : QObject(parent), serverAddress_(std::move(serverAddress)), socket_(serverSocket(serverAddress_, defaultSocket))
{
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { connectNow(); });
}

SoundServerConnection::~SoundServerConnection()
{
    retry_.stop();
    disconnectNow();
    for (Follower* f : followers_) {
        f->leaving();
        f->cancelAll();
    }
}

double SoundServerConnection::retryDelay(int failures)
{
    const int doublings = std::clamp(failures - 1, 0, 16);
    return std::min(kFirstRetry * std::ldexp(1.0, doublings), kLongestRetry);
}

void SoundServerConnection::follow(Follower* follower)
{
    if (!follower || std::find(followers_.begin(), followers_.end(), follower) != followers_.end())
        return;
    if (loop_) {
        pulse().pa_threaded_mainloop_lock(loop_);
        followers_.push_back(follower);
        if (ready_)
            follower->serverReady(context_);
        pulse().pa_threaded_mainloop_unlock(loop_);
        return;
    }
    followers_.push_back(follower);
    // Connecting takes a few milliseconds (the client's configuration, its runtime folder, the
    // socket): it happens on the next turn of the event loop, so the program's start does not wait
    // for it. Followers that come before then share the one connection.
    if (!retry_.isActive() && !watching_ && !connectQueued_) {
        connectQueued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            connectQueued_ = false;
            if (!retry_.isActive() && !watching_)
                connectNow();
        }, Qt::QueuedConnection);
    }
}

void SoundServerConnection::unfollow(Follower* follower)
{
    if (loop_)
        pulse().pa_threaded_mainloop_lock(loop_);
    std::erase(followers_, follower);
    if (follower) {
        follower->leaving();
        follower->cancelAll();
    }
    if (loop_)
        pulse().pa_threaded_mainloop_unlock(loop_);
    if (followers_.empty()) {
        // Nobody listens any more: no connection and no further tries.
        retry_.stop();
        stopWatching();
        failures_ = 0;
        disconnectNow();
    }
}

void SoundServerConnection::connectNow()
{
    if (loop_ || followers_.empty())
        return;
    ++tries_;
    // A known socket that is not there means no server runs: the client library (and the codec
    // libraries it pulls in) stays unloaded, and the socket is watched for, until one starts.
    if (knownAbsent(socket_)) {
        lost();
        return;
    }
    if (!pulseLibrary()) {
        lost(); // no client library: looked for again, like a server that is not there
        return;
    }
    ++generation_;
    loop_ = pulse().pa_threaded_mainloop_new();
    if (!loop_) {
        lost();
        return;
    }
    context_ = pulse().pa_context_new(pulse().pa_threaded_mainloop_get_api(loop_), "Ridgelark");
    if (!context_) {
        lost();
        return;
    }
    pulse().pa_context_set_state_callback(context_, &SoundServerConnection::onState, this);
    pulse().pa_context_set_subscribe_callback(context_, &SoundServerConnection::onEvent, this);
    // No autospawn: a desktop without a sound server is left alone; we only look again later.
    if (pulse().pa_context_connect(context_, serverAddress_.isEmpty() ? nullptr : serverAddress_.constData(),
                                   PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        || pulse().pa_threaded_mainloop_start(loop_) < 0)
        lost();
}

void SoundServerConnection::disconnectNow()
{
    if (!loop_)
        return;
    pulse().pa_threaded_mainloop_lock(loop_);
    if (context_) {
        pulse().pa_context_set_state_callback(context_, nullptr, nullptr);
        pulse().pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        // Cancels every operation still in flight; their callbacks never run.
        pulse().pa_context_disconnect(context_);
        pulse().pa_context_unref(context_);
        context_ = nullptr;
    }
    ready_ = false;
    pulse().pa_threaded_mainloop_unlock(loop_);
    // Joins the loop's thread (a no-op when it never started), so no callback outlives this.
    pulse().pa_threaded_mainloop_stop(loop_);
    pulse().pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
}

void SoundServerConnection::lost()
{
    if (!loop_ && (retry_.isActive() || watching_))
        return; // this failure was already counted
    disconnectNow();
    if (followers_.empty())
        return;
    ++failures_;
    if (watchForServer())
        return;
    retry_.start(Scheduler::timerMilliseconds(retryDelay(failures_)));
}

bool SoundServerConnection::watchForServer()
{
    stopWatching();
    if (!knownAbsent(socket_))
        return false;
    // The socket's folder, or the nearest one above it: a server that starts creates the folder
    // and the socket in it, and each step changes the folder watched.
    QDir folder = QFileInfo(socket_).absoluteDir();
    while (!folder.exists() && !folder.isRoot())
        folder.setPath(QFileInfo(folder.path()).absolutePath());
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
    }
    if (!watcher_->addPath(folder.path()))
        return false;
    watching_ = true;
    // The socket may have come between the look and the watch.
    if (QFileInfo::exists(socket_))
        QMetaObject::invokeMethod(this, [this] { folderChanged(); }, Qt::QueuedConnection);
    return true;
}

void SoundServerConnection::stopWatching()
{
    watching_ = false;
    if (watcher_ && !watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
}

void SoundServerConnection::folderChanged()
{
    if (!watching_)
        return;
    if (!QFileInfo::exists(socket_)) {
        // Another step on the way (the server's folder appeared) or something else changed.
        if (!watchForServer())
            retry_.start(Scheduler::timerMilliseconds(retryDelay(failures_)));
        return;
    }
    stopWatching();
    failures_ = 0;
    connectNow();
}

void SoundServerConnection::onState(pa_context* c, void* self)
{
    auto* me = static_cast<SoundServerConnection*>(self);
    switch (pulse().pa_context_get_state(c)) {
    case PA_CONTEXT_READY: {
        const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE
                                                              | PA_SUBSCRIPTION_MASK_SERVER);
        if (pa_operation* op = pulse().pa_context_subscribe(c, mask, nullptr, nullptr))
            pulse().pa_operation_unref(op);
        me->ready_ = true;
        for (Follower* f : me->followers_)
            f->serverReady(c);
        QMetaObject::invokeMethod(me, [me] { me->failures_ = 0; }, Qt::QueuedConnection);
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        me->ready_ = false;
        for (Follower* f : me->followers_)
            f->serverLost();
        // The loop cannot stop itself from its own thread; the main thread frees it and plans
        // the next try.
        QMetaObject::invokeMethod(
            me,
            [me, generation = me->generation_] {
                if (generation == me->generation_) // not a connection made since
                    me->lost();
            },
            Qt::QueuedConnection);
        break;
    default: break;
    }
}

void SoundServerConnection::onEvent(pa_context* c, pa_subscription_event_type_t type, uint32_t index, void* self)
{
    auto* me = static_cast<SoundServerConnection*>(self);
    const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    for (Follower* f : me->followers_)
        f->serverEvent(c, facility, kind, index);
}
