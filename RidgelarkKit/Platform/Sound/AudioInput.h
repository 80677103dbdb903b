#pragma once
// Capture from the default audio input, in mono blocks of single-precision samples, through the
// sound server's own connection (libpulse; PipeWire serves the same protocol).
#include <QList>
#include <QObject>
#include <memory>

class SoundServerConnection;

// One running capture; destroying it stops it and releases the device.
class AudioCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioCapture() override = default;

signals:
    // One block of the requested number of frames (samples -1…1), on the main thread.
    void block(const QList<float>& samples);
    // The sound server went away (or is not there yet): no block comes until it is back, and
    // then blocks come again by themselves.
    void interrupted();
    // The capture stopped on its own (no input, device gone); no block follows.
    void failed();
};

class AudioInput {
public:
    virtual ~AudioInput() = default;
    // Starts capturing blocks of `frames` frames from the default input; nullptr when it cannot
    // be started at all (nothing stays open then).
    virtual std::unique_ptr<AudioCapture> start(int frames) = 0;

    // The default input on the given shared connection to the sound server (a connection of its
    // own when none is given).
    static std::unique_ptr<AudioInput> system(std::shared_ptr<SoundServerConnection> server = nullptr);
};
