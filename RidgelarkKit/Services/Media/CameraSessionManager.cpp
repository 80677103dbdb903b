/*
 * Runs one camera for a preview and keeps its latest picture together with the way it is mirrored.
 * start() builds a capture and its preview layer as a pair, or restarts the kept pair; each frame
 * then reaches the layer through the capture's signal, and the layer announces the change. stop()
 * halts the capture but leaves the last frame in the layer. The mirroring choice is held in the
 * manager, so it can be flipped before a layer exists and is applied when one is built.
 */
#include "Services/Media/CameraSessionManager.h"

#include "Platform/Media/Camera.h"

#include <algorithm>

CameraPreviewLayer::CameraPreviewLayer(CameraCapture* capture, bool frontFacing, QObject* parent)
    : QObject(parent)
    , frontFacing_(frontFacing)
{
    if (capture) {
        connect(capture, &CameraCapture::frameArrived, this, [this](const QImage& frame) {
            frame_ = frame;
            emit changed();
        });
    }
}

void CameraPreviewLayer::setAutomaticallyAdjustsMirroring(bool on)
{
    if (automaticMirroring_ == on)
        return;
    automaticMirroring_ = on;
    emit changed();
}

void CameraPreviewLayer::setMirrored(bool mirrored)
{
    if (mirrored_ == mirrored)
        return;
    mirrored_ = mirrored;
    emit changed();
}

void CameraPreviewLayer::clearFrame()
{
    if (frame_.isNull())
        return;
    frame_ = QImage();
    emit changed();
}

CameraSessionManager::CameraSessionManager(CameraSystem* cameras, QObject* parent)
    : QObject(parent)
    , cameras_(cameras)
{
}

// The owning view has stopped the camera when it left the screen; releasing the capture closes
// the device in any case.
CameraSessionManager::~CameraSessionManager() = default;

void CameraSessionManager::start()
{
    if (session_) {
        // The picture of the last run stays for the preview's exit; a new run starts without it.
        if (previewLayer_)
            previewLayer_->clearFrame();
        session_->startRunning();
        setActive(true);
        return;
    }
    if (!cameras_)
        return;
    const auto devices = cameras_->videoDevices();
    auto chosen = std::find_if(devices.begin(), devices.end(),
                               [](const CameraDevice& device) { return device.position == CameraPosition::front; });
    // Without a front camera the default device is taken; a list whose devices are neither front
    // nor default gives no camera, even though it is not empty.
    if (chosen == devices.end())
        chosen = std::find_if(devices.begin(), devices.end(), [](const CameraDevice& device) { return device.isDefault; });
    if (chosen == devices.end())
        return;
    auto session = cameras_->open(*chosen);
    if (!session)
        return;
    // The layer connects to the capture before startRunning(), so it is listening when the first
    // frame comes. Both members are set only after the open succeeded, so a kept session_ has its
    // layer.
    auto layer = std::make_unique<CameraPreviewLayer>(session.get(), chosen->position == CameraPosition::front);
    if (isMirrored_ && layer->supportsMirroring()) {
        layer->setAutomaticallyAdjustsMirroring(false);
        layer->setMirrored(true);
    }
    previewLayer_ = std::move(layer);
    session_ = std::move(session);
    session_->startRunning();
    setActive(true);
}

void CameraSessionManager::stop()
{
    if (session_)
        session_->stopRunning();
    setActive(false);
}

void CameraSessionManager::toggleMirror()
{
    isMirrored_ = !isMirrored_;
    emit isMirroredChanged(isMirrored_);
    // Automatic mirroring has to go off, or showsMirrored() would keep answering by the camera's
    // side: for a front camera, flipping true to false would still draw it mirrored.
    if (previewLayer_ && previewLayer_->supportsMirroring()) {
        previewLayer_->setAutomaticallyAdjustsMirroring(false);
        previewLayer_->setMirrored(isMirrored_);
    }
}

void CameraSessionManager::setActive(bool active)
{
    if (isActive_ == active)
        return;
    isActive_ = active;
    emit isActiveChanged(active);
}
