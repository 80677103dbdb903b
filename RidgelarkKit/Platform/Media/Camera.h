#pragma once
// Video capture from the machine's cameras. A CameraSystem lists the video devices and opens one
// of them as a CameraCapture, which hands its frames to the main thread as images while it runs.
// Nothing is opened or enumerated before the first call.
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

enum class CameraPosition { unspecified, front, back };

struct CameraDevice {
    QByteArray id;
    QString description;
    CameraPosition position = CameraPosition::unspecified;
    bool isDefault = false; // the system's default video input
    bool operator==(const CameraDevice&) const = default;
};

// One picture format a device offers.
struct CameraFormat {
    QSize resolution;
    float maxFrameRate = 0;
    bool operator==(const CameraFormat&) const = default;
};

// The format of the low-quality capture: the smallest resolution (by area) that is at least
// 320 x 240, of those the one with the highest frame rate; nullopt when no format is that large,
// in which case the device's own default is kept.
std::optional<CameraFormat> lowQualityFormat(const std::vector<CameraFormat>& formats);

// One opened camera. Frames arrive through frameArrived() on the main thread while it runs.
class CameraCapture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CameraCapture() override = default;

    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;

signals:
    void frameArrived(const QImage& frame);
};

class CameraSystem {
public:
    virtual ~CameraSystem() = default;
    // The video inputs present now; empty when there is no camera or no capture backend.
    virtual std::vector<CameraDevice> videoDevices() = 0;
    // Opens the device for a low-quality capture, not yet running; nullptr when it cannot be
    // opened.
    virtual std::unique_ptr<CameraCapture> open(const CameraDevice& device) = 0;

    // The machine's cameras through Qt Multimedia. Building it touches no device; the first
    // videoDevices() loads the capture module (without it there are no devices).
    static std::unique_ptr<CameraSystem> system();
};
