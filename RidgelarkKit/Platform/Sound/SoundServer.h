#pragma once
// One connection to the sound server (libpulse on a threaded main loop; PipeWire serves the same
// protocol through pipewire-pulse), shared by every source that follows the server: the output
// volume and the microphone's mute flag ride on one connection and one loop thread.
//
// Nothing connects until the first follower arrives, and nothing is loaded while the server's
// socket is known and absent. When the server goes away (or is not there yet) and its socket is
// gone, the connection watches the socket's folder (or the nearest folder
// above it that exists) and tries again when the socket appears: no timer runs while no server
// does. Where the socket is unknown (a server on the network) or still there but refusing, it
// tries again after 1 s, then 2, 4, … up to one minute between tries. Every follower hears
// serverReady() again once the server is back.
#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <pulse/context.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <cstdint>
#include <vector>

class SoundServerConnection : public QObject {
    Q_OBJECT
public:
    // Something that follows the server. Its callbacks run with the loop's lock held, on the
    // loop's thread (or, for serverReady() of a follower added to a ready connection, on the
    // thread that adds it); they must not block and must hand their results to another thread.
    class Follower {
    public:
        virtual ~Follower() = default;
        // The connection is ready: at first and again after every reconnection.
        virtual void serverReady(pa_context* context) = 0;
        // A change event: `facility` and `kind` as libpulse masks them out of the event type.
        virtual void serverEvent(pa_context* context, unsigned facility, unsigned kind, uint32_t index) = 0;
        // The connection failed or ended (the server went away, or was not there at a try);
        // serverReady() follows when a later try succeeds.
        virtual void serverLost() {}
        // The follower is leaving: it drops what it keeps on the connection (streams).
        virtual void leaving() {}

    protected:
        // Keeps an operation started in a callback so that it can be cancelled when the follower
        // leaves (its callback would otherwise reach a follower that is gone). Takes the reference.
        void track(pa_operation* operation);

    private:
        friend class SoundServerConnection;
        void cancelAll();
        std::vector<pa_operation*> operations_;
    };

    // `serverAddress` names the server as libpulse takes it ("unix:/path/native"); empty: the
    // desktop's default server, whose socket is `defaultSocket` (see defaultSocket(); empty when
    // unknown).
    explicit SoundServerConnection(QByteArray serverAddress = {}, QString defaultSocket = {}, QObject* parent = nullptr);

    // The socket of the desktop's default server from the variables libpulse reads: $PULSE_SERVER
    // when it names a local socket, else $XDG_RUNTIME_DIR/pulse/native; empty for a server on the
    // network or without either variable.
    static QString defaultSocket(const QString& pulseServer, const QString& runtimeFolder);
    // The local socket a connection to `serverAddress` goes through: `defaultSocket` for the
    // default server (an empty address), else the address's own path when it names a local
    // socket; empty when unknown (a server on the network).
    static QString serverSocket(const QByteArray& serverAddress, const QString& defaultSocket);
    // Whether `socket` is known (not empty) and not there: then no server runs behind it, and
    // nothing need be loaded to find that out.
    static bool knownAbsent(const QString& socket);
    ~SoundServerConnection() override;

    // Adds a follower (main thread); the first one connects, on the next turn of the event loop.
    void follow(Follower* follower);
    // Removes a follower (main thread). Once this returns, no callback of the connection or of an
    // operation the follower tracked reaches it.
    void unfollow(Follower* follower);

    // Waiting times between tries, in seconds.
    static constexpr double kFirstRetry = 1;
    static constexpr double kLongestRetry = 60;
    // The wait after `failures` failed tries in a row (at least one).
    static double retryDelay(int failures);

    // Tries to connect so far (tests).
    int tries() const { return tries_; }
    // Whether it waits for the server's socket to appear, with no timer running (tests).
    bool watchingForServer() const { return watching_; }

private:
    void connectNow();
    void disconnectNow();
    void lost(); // main thread: the context failed or ended
    // Watches for the socket when it is known and absent; false when it cannot (then a timer
    // tries again).
    bool watchForServer();
    void stopWatching();
    void folderChanged();
    static void onState(pa_context* context, void* self);
    static void onEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t index, void* self);

    const QByteArray serverAddress_;
    const QString socket_; // the server's local socket; empty when unknown
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::vector<Follower*> followers_; // changed under the loop's lock while the loop runs
    bool ready_ = false;                // under the loop's lock
    int failures_ = 0;                  // main thread
    bool connectQueued_ = false;        // main thread
    int generation_ = 0;                // main thread; counts connections, read by the loop's thread
    int tries_ = 0;                     // main thread
    bool watching_ = false;             // main thread
    QTimer retry_;
    QFileSystemWatcher* watcher_ = nullptr; // made on the first watch
};
