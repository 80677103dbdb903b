#include "Platform/Camera.h"

std::optional<CameraFormat> lowQualityFormat(const std::vector<CameraFormat>& formats)
{
    std::optional<CameraFormat> best;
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
