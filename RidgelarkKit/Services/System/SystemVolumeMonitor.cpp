#include "Services/System/SystemVolumeMonitor.h"

#include "Platform/Sound/OutputVolumeSource.h"

SystemVolumeMonitor::SystemVolumeMonitor(std::shared_ptr<OutputVolumeSource> source, QObject* parent)
    : QObject(parent), source_(std::move(source))
{
    if (source_)
        source_->start([this](VolumeReading reading) { assign(reading); });
}

SystemVolumeMonitor::~SystemVolumeMonitor()
{
    // The source may be shared with a test; it must not call back into a monitor that is gone.
    if (source_)
        source_->detach();
}

void SystemVolumeMonitor::assign(const VolumeReading& reading)
{
    volume_ = reading.volume;
    initial_ = reading.initial;
    emit volumeChanged();
}
