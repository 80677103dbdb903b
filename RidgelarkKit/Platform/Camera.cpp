/*
 * Lists the cameras Qt knows and opens one for small pictures. A caller picks an entry from
 * videoDevices() and passes it to open(), which looks the device up again by id and builds a
 * capture around it. The capture's constructor sets the format and wires camera, session and sink
 * together, but pictures flow only after startRunning(). From then on valid frames are converted
 * to QImage and emitted through frameArrived.
 */
#include "Platform/Camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

// Picks the smallest picture of at least 320x240 and, among equal areas, the highest frame rate.
// From 160x120 at 60, 640x480 at 30, 320x240 at 15 and 320x240 at 30, the first is skipped and the
// last wins. On a full tie the earlier entry stays. The result is empty when the list is empty or
// no format is large enough.
std::optional<CameraFormat> lowQualityFormat(const std::vector<CameraFormat>& formats)
{
    std::optional<CameraFormat> best;
    // Widened to 64 bits before multiplying, so large resolutions cannot overflow an int.
    const auto area = [](const QSize& size) { return qint64(size.width()) * size.height(); };
    for (const auto& format : formats) {
        if (format.resolution.width() < 320 || format.resolution.height() < 240)
            continue;
        if (!best || area(format.resolution) < area(best->resolution)
            || (area(format.resolution) == area(best->resolution) && format.maxFrameRate > best->maxFrameRate))
            best = format;
    }
    return best;
}

namespace {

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
class QtCameraCapture final : public CameraCapture {
public:
    explicit QtCameraCapture(const QCameraDevice& device)
        : camera_(device)
    {
        std::vector<CameraFormat> formats;
        const auto offered = device.videoFormats();
        for (const auto& format : offered)
            formats.push_back(CameraFormat{format.resolution(), format.maxFrameRate()});
        // The choice is made on plain CameraFormat values, so the matching Qt format has to be
        // found again; the first one with the same size and rate is used. Without a choice the
        // camera keeps its default format.
        if (const auto low = lowQualityFormat(formats)) {
            for (const auto& format : offered) {
                if (format.resolution() == low->resolution && format.maxFrameRate() == low->maxFrameRate) {
                    camera_.setCameraFormat(format);
                    break;
                }
            }
        }
        session_.setCamera(&camera_);
        session_.setVideoSink(&sink_);
        connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            // A frame queued from another thread can arrive after the camera was stopped; it is
            // dropped here, so listeners get no picture from a stopped camera.
            if (!camera_.isActive() || !frame.isValid())
                return;
            const QImage image = frame.toImage();
            if (!image.isNull())
                emit frameArrived(image);
        });
    }
    ~QtCameraCapture() override { camera_.stop(); }

    bool usable() const { return camera_.isAvailable() && camera_.error() == QCamera::NoError; }
    void startRunning() override { camera_.start(); }
    void stopRunning() override { camera_.stop(); }
    bool isRunning() const override { return camera_.isActive(); }

private:
    QCamera camera_;
    QMediaCaptureSession session_;
    QVideoSink sink_;
};

class QtCameraSystem final : public CameraSystem {
public:
    std::vector<CameraDevice> videoDevices() override
    {
        std::vector<CameraDevice> devices;
        for (const auto& device : QMediaDevices::videoInputs())
            devices.push_back(CameraDevice{device.id(), device.description(), positionOf(device), device.isDefault()});
        return devices;
    }

    std::unique_ptr<CameraCapture> open(const CameraDevice& wanted) override
    {
        // The devices are enumerated afresh, so a camera unplugged since it was listed simply
        // isn't found and the result is null.
        for (const auto& device : QMediaDevices::videoInputs()) {
            if (device.id() != wanted.id)
                continue;
            auto capture = std::make_unique<QtCameraCapture>(device);
            // The camera must be constructed before its availability and error can be read. On
            // failure the unique_ptr destroys it again.
            if (!capture->usable())
                return nullptr;
            return capture;
        }
        return nullptr;
    }
};

} // namespace

std::unique_ptr<CameraSystem> CameraSystem::system()
{
    return std::make_unique<QtCameraSystem>();
}
