/*
 * Chooses the low-quality format and puts the capture module's plain interfaces behind the
 * program's camera classes. The system object asks CaptureBackend::loaded() on each call, so
 * creating it loads nothing. An opened camera delivers its images to ModuleCameraCapture as their
 * sink, which passes them on as frameArrived().
 */
#include "Platform/Media/Camera.h"

#include "Platform/Media/CaptureBackend.h"

std::optional<CameraFormat> lowQualityFormat(const std::vector<CameraFormat>& formats)
{
    std::optional<CameraFormat> best;
    const auto area = [](const QSize& size) { return qint64(size.width()) * size.height(); };
    for (const auto& format : formats) {
        if (format.resolution.width() < 320 || format.resolution.height() < 240)
            continue;
        // Of 640x480 at 30, 320x240 at 15 and 320x240 at 30, the last wins: area 76800 beats
        // 307200, then the higher rate decides. On a full tie the earlier entry stays.
        if (!best || area(format.resolution) < area(best->resolution)
            || (area(format.resolution) == area(best->resolution) && format.maxFrameRate > best->maxFrameRate))
            best = format;
    }
    return best;
}

namespace {

// An opened camera of the capture module behind the CameraCapture interface.
class ModuleCameraCapture final : public CameraCapture, private CaptureFrameSink {
public:
    ModuleCameraCapture(CaptureBackend& backend, const QByteArray& id) : camera_(backend.openCamera(id, this)) {}

    // Must be checked before the calls below, which use camera_ without a null test.
    bool usable() const { return camera_ != nullptr; }
    void startRunning() override { camera_->start(); }
    void stopRunning() override { camera_->stop(); }
    bool isRunning() const override { return camera_->isRunning(); }

private:
    void frame(const QImage& image) override { emit frameArrived(image); }

    // As a member it is destroyed before the sink base it feeds.
    std::unique_ptr<CaptureCamera> camera_;
};

class ModuleCameraSystem final : public CameraSystem {
public:
    std::vector<CameraDevice> videoDevices() override
    {
        CaptureBackend* backend = CaptureBackend::loaded();
        return backend ? backend->videoDevices() : std::vector<CameraDevice>{};
    }

    std::unique_ptr<CameraCapture> open(const CameraDevice& wanted) override
    {
        CaptureBackend* backend = CaptureBackend::loaded();
        if (!backend)
            return nullptr;
        auto capture = std::make_unique<ModuleCameraCapture>(*backend, wanted.id);
        if (!capture->usable())
            return nullptr;
        return capture;
    }
};

} // namespace

std::unique_ptr<CameraSystem> CameraSystem::system()
{
    return std::make_unique<ModuleCameraSystem>();
}
