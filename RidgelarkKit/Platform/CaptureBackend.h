#pragma once
// Audio and video capture through Qt Multimedia live in a module beside the program
// (libridgelark-capture.so), loaded by the first microphone or camera request, so the program
// does not load the multimedia libraries at start-up. Only plain interfaces cross between the two:
// the program's QObjects (AudioCapture, CameraCapture) wrap what the module hands out.
#include "Platform/Camera.h"

#include <optional>
#include <vector>

// Receives a running audio stream's blocks, on the main thread.
class CaptureAudioSink {
public:
    virtual void block(const float* samples, int frames) = 0;
    virtual void failed() = 0;

protected:
    ~CaptureAudioSink() = default;
};

// Receives a running camera's pictures, on the main thread.
class CaptureFrameSink {
public:
    virtual void frame(const QImage& image) = 0;

protected:
    ~CaptureFrameSink() = default;
};

// One running audio stream; deleting it stops it and releases the device.
class CaptureAudioStream {
public:
    virtual ~CaptureAudioStream() = default;
};

// One opened camera; deleting it releases the device.
class CaptureCamera {
public:
    virtual ~CaptureCamera() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;
    // Starts the default audio input in mono blocks of `frames` frames to `sink` (which outlives
    // the stream); nullptr when there is no input or it cannot be started.
    virtual CaptureAudioStream* startAudio(int frames, CaptureAudioSink* sink) = 0;
    virtual std::vector<CameraDevice> videoDevices() = 0;
    // Opens the camera `id` for a low-quality capture, not yet running, feeding `sink` (which
    // outlives it); nullptr when there is no such camera or it cannot be opened.
    virtual CaptureCamera* openCamera(const QByteArray& id, CaptureFrameSink* sink) = 0;

    // The module's backend, loaded on the first call; nullptr when the module is missing or
    // cannot be loaded (capture is then unavailable, as without devices).
    static CaptureBackend* loaded();
};

// What the program hands the module: the choice of the low-quality camera format.
using CaptureFormatChoice = std::optional<CameraFormat> (*)(const std::vector<CameraFormat>& formats);
using CaptureModuleEntry = CaptureBackend* (*)(CaptureFormatChoice choose);
inline constexpr const char* kCaptureModuleEntry = "ridgelark_capture_backend";
inline constexpr const char* kCaptureModuleFile = "libridgelark-capture.so";
