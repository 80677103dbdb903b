#pragma once
// The camera behind one mirror tile. Each tile view owns its own manager; nothing is shared.
// The capture and its preview layer are built by the first start() that finds a camera and are
// then kept, so stopping and starting again only restarts them.
#include <QImage>
#include <QObject>

#include <memory>

class CameraCapture;
class CameraSystem;

// What the preview shows of a capture: the latest frame and whether it is drawn mirrored left to
// right. Like a capture connection, it mirrors a front camera by itself until its mirroring is set
// by hand (automaticallyAdjustsMirroring off).
class CameraPreviewLayer : public QObject {
    Q_OBJECT
public:
    CameraPreviewLayer(CameraCapture* capture, bool frontFacing, QObject* parent = nullptr);

    // Every connection of ours can mirror: the picture is mirrored where it is painted.
    bool supportsMirroring() const { return true; }
    bool automaticallyAdjustsMirroring() const { return automaticMirroring_; }
    void setAutomaticallyAdjustsMirroring(bool on);
    bool isMirrored() const { return mirrored_; }
    void setMirrored(bool mirrored);
    // Whether the picture is drawn mirrored now.
    bool showsMirrored() const { return automaticMirroring_ ? frontFacing_ : mirrored_; }

    const QImage& frame() const { return frame_; }
    void clearFrame();

signals:
    // A new frame or a change of mirroring: the preview repaints.
    void changed();

private:
    bool frontFacing_ = false;
    bool automaticMirroring_ = true;
    bool mirrored_ = false;
    QImage frame_;
};

class CameraSessionManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool isMirrored READ isMirrored NOTIFY isMirroredChanged)
public:
    // `cameras` may be null (no capture on this machine); it must outlive the manager.
    explicit CameraSessionManager(CameraSystem* cameras, QObject* parent = nullptr);
    ~CameraSessionManager() override;

    bool isActive() const { return isActive_; }
    bool isMirrored() const { return isMirrored_; }
    CameraCapture* session() const { return session_.get(); }
    CameraPreviewLayer* previewLayer() const { return previewLayer_.get(); }

    // Runs the camera: restarts the kept capture, or builds one from the front camera (else the
    // default one). Without a camera, or when it cannot be opened, nothing changes and a later
    // call tries again.
    void start();
    // Stops the kept capture, if any, and marks the camera inactive; the capture is kept.
    void stop();
    // Flips the mirroring and applies it to the preview layer when there is one.
    void toggleMirror();

signals:
    void isActiveChanged(bool active);
    void isMirroredChanged(bool mirrored);

private:
    void setActive(bool active);

    CameraSystem* cameras_ = nullptr;
    bool isActive_ = false;
    bool isMirrored_ = true;
    std::unique_ptr<CameraCapture> session_;
    std::unique_ptr<CameraPreviewLayer> previewLayer_; // after session_: released before it
};
