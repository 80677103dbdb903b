#pragma once
// Video capture through Qt Multimedia lives in a module beside the program
// (libridgelark-capture.so), loaded by the first camera request, so the program does not load the
// multimedia libraries at start-up. Only plain interfaces cross between the two: the program's
// QObjects (CameraCapture) wrap what the module hands out.
#include "Platform/Media/Camera.h"

#include <optional>
#include <vector>

// Receives a running camera's pictures, on the main thread.
class CaptureFrameSink {
public:
    virtual void frame(const QImage& image) = 0;

protected:
    ~CaptureFrameSink() = default;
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
    virtual std::vector<CameraDevice> videoDevices() = 0;
    // Opens the camera `id` for a low-quality capture, not yet running, feeding `sink` (which
    // outlives it); nullptr when there is no such camera or it cannot be opened.
    virtual CaptureCamera* openCamera(const QByteArray& id, CaptureFrameSink* sink) = 0;

    // The module's backend, loaded on the first call; nullptr when the module is missing or
    // cannot be loaded (capture is then unavailable, as without devices).
    static CaptureBackend* loaded();
    // Whether this process has loaded the module. The multimedia backend's threads must not be
    // running when static objects are destroyed, so such a process leaves with _exit after its loop.
    static bool moduleLoaded();
};

// What the program hands the module: the choice of the low-quality camera format.
using CaptureFormatChoice = std::optional<CameraFormat> (*)(const std::vector<CameraFormat>& formats);
using CaptureModuleEntry = CaptureBackend* (*)(CaptureFormatChoice choose);
inline constexpr const char* kCaptureModuleEntry = "ridgelark_capture_backend";
inline constexpr const char* kCaptureModuleFile = "libridgelark-capture.so";
