#pragma once
// The volume of the default audio output, followed through the sound server's change events.
#include <QObject>
#include <functional>
#include <memory>

class SoundServerConnection;

struct VolumeReading {
    // The output's average channel volume as a fraction of its normal volume (1.0), to the
    // whole percent; a boosted output reads above 1.
    float volume = 0;
    // The value found on connecting (at first and after the server came back), as opposed to one
    // sent because the volume changed.
    bool initial = false;
    bool operator==(const VolumeReading&) const = default;
};

class OutputVolumeSource : public QObject {
    Q_OBJECT
public:
    explicit OutputVolumeSource(QObject* parent = nullptr) : QObject(parent) {}
    ~OutputVolumeSource() override = default;

    // Begins following the default output. `changed` runs on this object's (the main) thread
    // with the value found on connecting and again whenever the volume changed (also when
    // another output becomes the default one with another volume). It is never called without
    // an output or a sound server, nor for a failed read. Only the first call starts anything.
    void start(std::function<void(VolumeReading)> changed);
    // Stops handing readings to the function given to start().
    void detach() { changed_ = nullptr; }
    // Whether readings go anywhere: a function was given to start() and not detached since.
    bool isListenedTo() const { return bool(changed_); }

    // The sound server's output volume on the given shared connection.
    static std::unique_ptr<OutputVolumeSource> system(std::shared_ptr<SoundServerConnection> server);

protected:
    virtual void begin() = 0;
    // Hands one reading to this object's thread; callable from any thread. A subclass makes sure
    // no other thread calls it once its destructor has begun.
    void deliver(VolumeReading reading);

private:
    std::function<void(VolumeReading)> changed_;
    bool started_ = false;
};
