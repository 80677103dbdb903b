#pragma once
// The mute flag of the default audio input, followed through the sound server's change events.
#include <QObject>
#include <functional>
#include <memory>

class SoundServerConnection;

class MicrophoneMuteSource : public QObject {
    Q_OBJECT
public:
    explicit MicrophoneMuteSource(QObject* parent = nullptr) : QObject(parent) {}
    ~MicrophoneMuteSource() override = default;

    // Begins following the default input. `changed` runs on this object's (the main) thread with
    // the first reading and again after every change notification, muted or not. It is never
    // called when there is no input device or no sound server.
    // Only the first call starts anything.
    void start(std::function<void(bool muted)> changed);
    // Stops handing readings to the function given to start().
    void detach() { changed_ = nullptr; }

    // The sound server's source: libpulse, which PipeWire serves through pipewire-pulse, on the
    // given shared connection (a connection of its own when none is given).
    static std::unique_ptr<MicrophoneMuteSource> system(std::shared_ptr<SoundServerConnection> server = nullptr);

protected:
    virtual void begin() = 0;
    // Hands one reading to this object's thread; callable from any thread. A subclass makes sure
    // no other thread calls it once its destructor has begun.
    void deliver(bool muted);

private:
    std::function<void(bool)> changed_;
    bool started_ = false;
};
