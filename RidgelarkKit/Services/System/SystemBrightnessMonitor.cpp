/*
 * Holds one brightness value that follows a backlight: construction takes a reading and then
 * registers a watch, whose announcements lead to further readings until the destructor removes it.
 */
#include "Services/System/SystemBrightnessMonitor.h"

#include "Platform/System/Backlight.h"

#include <QPointer>
#include <cmath>

SystemBrightnessMonitor::SystemBrightnessMonitor(std::shared_ptr<BacklightSource> source, QObject* parent)
    : QObject(parent), source_(std::move(source))
{
    if (!source_ || !source_->present()) {
        assign(kFallback);
        return;
    }
    assign(source_->read().value_or(kFallback));
    source_->watch([self = QPointer<SystemBrightnessMonitor>(this)] {
        if (self)
            self->poll();
    });
}

SystemBrightnessMonitor::~SystemBrightnessMonitor()
{
    if (source_)
        source_->watch(nullptr);
}

void SystemBrightnessMonitor::poll()
{
    const auto reading = source_->read();
    if (!reading)
        return;
    // The distance is to the held value, not the previous reading: from 0.500, a reading of 0.506
    // is dropped but 0.512 is then assigned, so slow drift still gets through.
    if (std::abs(*reading - brightness_) > kThreshold)
        assign(*reading);
}

void SystemBrightnessMonitor::assign(double value)
{
    brightness_ = value;
    emit brightnessChanged();
}
