#pragma once
// Capture from the default audio input, in mono blocks of single-precision samples. Nothing is
// opened, and the capture backend is not even loaded, before the first start().
#include <QList>
#include <QObject>
#include <memory>

// One running capture; destroying it stops it and releases the device.
class AudioCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioCapture() override = default;

signals:
    // One block of the requested number of frames (samples -1…1), on the main thread.
    void block(const QList<float>& samples);
    // The capture stopped on its own (device gone, server gone); no block follows.
    void failed();
};

class AudioInput {
public:
    virtual ~AudioInput() = default;
    // Opens the default input and starts capturing blocks of `frames` frames; nullptr when there
    // is no input or it cannot be started (nothing stays open then).
    virtual std::unique_ptr<AudioCapture> start(int frames) = 0;

    // The default input through Qt Multimedia, in the capture module (loaded by the first start();
    // without it every start() answers nullptr, as without an input).
    static std::unique_ptr<AudioInput> system();
    // Whether this process has loaded the multimedia backend. Its threads must not be running
    // when static objects are destroyed, so such a process leaves with _exit after its loop.
    static bool backendLoaded();
};
