#pragma once
// An in-memory camera: a list of devices, captures that count their starts and stops, and frames
// generated on demand.
#include "Platform/Media/Camera.h"

#include <QColor>
#include <QPointer>

class FakeCameraCapture final : public CameraCapture {
    Q_OBJECT
public:
    explicit FakeCameraCapture(CameraDevice device) : device(std::move(device)) {}
    CameraDevice device;
    int starts = 0;
    int stops = 0;
    bool running = false;
    int* stopsTotal = nullptr; // the system's count, which outlives the capture

    void startRunning() override { ++starts; running = true; }
    void stopRunning() override
    {
        ++stops;
        if (stopsTotal)
            ++*stopsTotal;
        running = false;
    }
    bool isRunning() const override { return running; }

    // A 320 x 240 frame, its left half `left` and its right half `right`, delivered as the
    // capture backend would while running (frames of a stopped capture are dropped).
    void deliverFrame(QColor left = Qt::red, QColor right = Qt::blue);
};

class FakeCameraSystem final : public CameraSystem {
public:
    std::vector<CameraDevice> devices;
    bool failToOpen = false;
    int enumerations = 0;
    int stopsTotal = 0; // stops of every capture handed out, also of released ones
    std::vector<QPointer<FakeCameraCapture>> opened; // every capture handed out, in order

    std::vector<CameraDevice> videoDevices() override
    {
        ++enumerations;
        return devices;
    }
    std::unique_ptr<CameraCapture> open(const CameraDevice& device) override;

    // The latest capture handed out, or null.
    FakeCameraCapture* lastCapture() const { return opened.empty() ? nullptr : opened.back().data(); }

    static CameraDevice device(const char* id, CameraPosition position, bool isDefault = false)
    {
        return CameraDevice{id, QString::fromLatin1(id), position, isDefault};
    }
};
