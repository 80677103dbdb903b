/*
 * Turns the connection's callbacks into readings of one default device. serverReady() asks for the
 * server's info, onServer() takes the default's name from it and asks for that device, and
 * onSink() or onSource() keeps its index and passes volume and mute to deviceRead(). After that, a
 * change event with the same index goes straight to readDevice().
 */
#include "Platform/Sound/DefaultDeviceFollower.h"

void DefaultDeviceFollower::startFollowing()
{
    if (following_)
        return;
    following_ = true;
    // On a connection that is already up, follow() calls serverReady() before it returns, so
    // connected() then runs on the caller's thread.
    server_->follow(this);
}

void DefaultDeviceFollower::stopFollowing()
{
    if (!following_)
        return;
    following_ = false;
    // Also cancels the tracked requests under the lock, so no callback comes later with a dangling
    // `self`.
    server_->unfollow(this);
}

void DefaultDeviceFollower::serverReady(pa_context* c)
{
    // An index kept from the previous connection could match another device on this one.
    defaultIndex_ = PA_INVALID_INDEX;
    connected();
    readServer(c);
}

void DefaultDeviceFollower::serverEvent(pa_context* c, unsigned facility, unsigned kind, uint32_t index)
{
    // Sinks and sources are numbered separately: with sink 3 as the default output, a change of
    // sink 3 is read, one of sink 5 or source 3 is not.
    const unsigned deviceFacility = device_ == Device::output ? PA_SUBSCRIPTION_EVENT_SINK : PA_SUBSCRIPTION_EVENT_SOURCE;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
        readServer(c); // the default device may have changed
    else if (facility == deviceFacility && kind == PA_SUBSCRIPTION_EVENT_CHANGE && index == defaultIndex_)
        readDevice(c, index);
}

void DefaultDeviceFollower::readServer(pa_context* c)
{
    track(pulse().pa_context_get_server_info(c, &DefaultDeviceFollower::onServer, this));
}

void DefaultDeviceFollower::readDevice(pa_context* c, uint32_t index)
{
    if (device_ == Device::output)
        track(pulse().pa_context_get_sink_info_by_index(c, index, &DefaultDeviceFollower::onSink, this));
    else
        track(pulse().pa_context_get_source_info_by_index(c, index, &DefaultDeviceFollower::onSource, this));
}

void DefaultDeviceFollower::onServer(pa_context* c, const pa_server_info* info, void* self)
{
    auto* me = static_cast<DefaultDeviceFollower*>(self);
    if (!info)
        return;
    const char* name = me->device_ == Device::output ? info->default_sink_name : info->default_source_name;
    if (!name || !*name)
        return; // no such device
    if (me->device_ == Device::output)
        me->track(pulse().pa_context_get_sink_info_by_name(c, name, &DefaultDeviceFollower::onSink, self));
    else
        me->track(pulse().pa_context_get_source_info_by_name(c, name, &DefaultDeviceFollower::onSource, self));
}

void DefaultDeviceFollower::onSink(pa_context*, const pa_sink_info* info, int eol, void* self)
{
    auto* me = static_cast<DefaultDeviceFollower*>(self);
    // A successful read calls back once with the device and eol 0, then with eol 1 and no info.
    if (eol != 0 || !info || !pulse().pa_cvolume_valid(&info->volume))
        return; // a failed read
    me->defaultIndex_ = info->index;
    me->deviceRead(info->volume, info->mute != 0);
}

void DefaultDeviceFollower::onSource(pa_context*, const pa_source_info* info, int eol, void* self)
{
    auto* me = static_cast<DefaultDeviceFollower*>(self);
    if (eol != 0 || !info)
        return;
    me->defaultIndex_ = info->index;
    me->deviceRead(info->volume, info->mute != 0);
}
