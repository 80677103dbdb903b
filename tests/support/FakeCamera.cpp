/*
 * Paints two-coloured frames on demand and hands out captures that the caller owns, while the
 * system keeps only pointers that turn null once a capture is destroyed.
 */
#include "support/FakeCamera.h"

#include <QPainter>

void FakeCameraCapture::deliverFrame(QColor left, QColor right)
{
    if (!running)
        return;
    QImage frame(320, 240, QImage::Format_RGB32);
    QPainter painter(&frame);
    painter.fillRect(0, 0, 160, 240, left);
    painter.fillRect(160, 0, 160, 240, right);
    // Painting ends first, as copying an image still being painted forces a deep copy.
    painter.end();
    emit frameArrived(frame);
}

std::unique_ptr<CameraCapture> FakeCameraSystem::open(const CameraDevice& device)
{
    if (failToOpen)
        return nullptr;
    auto capture = std::make_unique<FakeCameraCapture>(device);
    capture->stopsTotal = &stopsTotal;
    opened.emplace_back(capture.get());
    return capture;
}
