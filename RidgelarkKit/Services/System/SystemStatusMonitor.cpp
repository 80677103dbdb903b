/*
 * Mirrors two outside states, microphone mute and Do Not Disturb, into flags with change signals.
 * The microphone source pushes its values, while the other source only announces a change and is
 * then asked for a reading. Either source may be absent, and the destructor unhooks both.
 */
#include "Services/System/SystemStatusMonitor.h"

#include "Platform/Freedesktop/DoNotDisturbSource.h"
#include "Platform/Sound/MicrophoneMuteSource.h"

#include <QPointer>

SystemStatusMonitor::SystemStatusMonitor(Sources sources, QObject* parent) : QObject(parent), sources_(std::move(sources))
{
    if (sources_.microphone)
        sources_.microphone->start([this](bool muted) { setMuted(muted); });
    updateDND();
    if (sources_.doNotDisturb)
        sources_.doNotDisturb->watch([self = QPointer<SystemStatusMonitor>(this)] {
            if (self)
                self->updateDND();
        });
}

SystemStatusMonitor::~SystemStatusMonitor()
{
    // The sources may be shared with a test; they must not call back into a monitor that is gone.
    if (sources_.microphone)
        sources_.microphone->detach();
    if (sources_.doNotDisturb)
        sources_.doNotDisturb->watch(nullptr);
}

void SystemStatusMonitor::updateDND()
{
    if (!sources_.doNotDisturb) {
        setDND(false);
        return;
    }
    // The answer comes through a callback, so the weak pointer drops one that arrives after the
    // monitor is destroyed. Either flag alone turns Do Not Disturb on.
    sources_.doNotDisturb->read([self = QPointer<SystemStatusMonitor>(this)](DoNotDisturbReading r) {
        if (self)
            self->setDND(r.bannersHidden || r.notificationsInhibited);
    });
}

void SystemStatusMonitor::setMuted(bool muted)
{
    isMuted_ = muted;
    emit isMutedChanged();
}

void SystemStatusMonitor::setDND(bool on)
{
    isDND_ = on;
    emit isDNDChanged();
}
