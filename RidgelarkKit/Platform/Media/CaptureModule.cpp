// Video capture through Qt Multimedia, built as a module of its own that the program
// loads on the first camera request (see CaptureBackend.cpp).
#include "Platform/Media/CaptureBackend.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

// Set by the entry function before a backend is handed out, so it is in place when a camera is
// opened.
CaptureFormatChoice chooseFormat = nullptr;

CameraPosition positionOf(const QCameraDevice& device)
{
    switch (device.position()) {
    case QCameraDevice::FrontFace: return CameraPosition::front;
    case QCameraDevice::BackFace: return CameraPosition::back;
    case QCameraDevice::UnspecifiedPosition: break;
    }
    return CameraPosition::unspecified;
}

// A QCamera feeding a video sink through a capture session. The sink may hand over frames on the
// backend's streaming thread; they are turned into images on the main thread.
class QtCamera final : public CaptureCamera {
public:
    QtCamera(const QCameraDevice& device, CaptureFrameSink* sink)
        : camera_(device), sink_(sink)
    {
        std::vector<CameraFormat> formats;
        const auto offered = device.videoFormats();
        for (const auto& format : offered)
            formats.push_back(CameraFormat{format.resolution(), format.maxFrameRate()});
        if (const auto low = chooseFormat ? chooseFormat(formats) : std::nullopt) {
            // The choice comes back as size and rate only, so the matching device format is looked
            // up again. Comparing the rates exactly works because the chosen one is a copy from
            // this same list. Several formats can share both values; the first one offered is
            // taken. Without a choice no format is set.
            for (const auto& format : offered) {
                if (format.resolution() == low->resolution && format.maxFrameRate() == low->maxFrameRate) {
                    camera_.setCameraFormat(format);
                    break;
                }
            }
        }
        session_.setCamera(&camera_);
        session_.setVideoSink(&videoSink_);
        // With context_ as receiver, a frame signalled on another thread is queued to the thread
        // context_ lives on, and the conversion to an image runs there.
        QObject::connect(&videoSink_, &QVideoSink::videoFrameChanged, &context_, [this](const QVideoFrame& frame) {
            // A queued frame can still arrive after stop(); it is dropped here.
            if (!camera_.isActive() || !frame.isValid())
                return;
            const QImage image = frame.toImage();
            if (!image.isNull())
                sink_->frame(image);
        });
    }
    ~QtCamera() override
    {
        // Cut before stopping, so that no frame reaches sink_ during destruction, when its owner
        // may be going away as well.
        QObject::disconnect(&videoSink_, nullptr, &context_, nullptr);
        camera_.stop();
    }

    // The constructor reports no failure, so openCamera() asks here before it hands the camera
    // out.
    bool usable() const { return camera_.isAvailable() && camera_.error() == QCamera::NoError; }
    void start() override { camera_.start(); }
    void stop() override { camera_.stop(); }
    bool isRunning() const override { return camera_.isActive(); }

private:
    QObject context_; // the connection's receiver, on the main thread
    // Members are destroyed from the last up, so the session goes before the camera it refers to.
    QCamera camera_;
    QMediaCaptureSession session_;
    QVideoSink videoSink_;
    CaptureFrameSink* sink_;
};

class QtCaptureBackend final : public CaptureBackend {
public:
    std::vector<CameraDevice> videoDevices() override
    {
        std::vector<CameraDevice> devices;
        for (const auto& device : QMediaDevices::videoInputs())
            devices.push_back(CameraDevice{device.id(), device.description(), positionOf(device), device.isDefault()});
        return devices;
    }

    CaptureCamera* openCamera(const QByteArray& id, CaptureFrameSink* sink) override
    {
        if (!sink)
            return nullptr;
        // Lists the inputs afresh, so a camera unplugged since videoDevices() is not found and
        // gives nullptr.
        for (const auto& device : QMediaDevices::videoInputs()) {
            if (device.id() != id)
                continue;
            auto camera = std::make_unique<QtCamera>(device, sink);
            if (!camera->usable())
                return nullptr;
            // Ownership passes to the caller; on the early return above, the unique_ptr deletes
            // the unusable camera.
            return camera.release();
        }
        return nullptr;
    }
};

} // namespace

// The C linkage keeps the name unmangled and the visibility exports it, because the program finds
// this function by the string in kCaptureModuleEntry. Renaming one means renaming both.
extern "C" __attribute__((visibility("default"))) CaptureBackend* ridgelark_capture_backend(CaptureFormatChoice choose)
{
    chooseFormat = choose;
    // The module keeps ownership of this one object: callers must not delete the pointer.
    static QtCaptureBackend backend;
    return &backend;
}
