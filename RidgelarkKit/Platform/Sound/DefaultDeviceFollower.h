#pragma once
// Follows the sound server's default output (sink) or input (source) on a shared connection:
// the device is read on connecting, again whenever the server says the default may have
// changed, and on every change event of the device itself. The readings arrive with the
// connection's lock held, on the loop's thread; a subclass hands them to its own thread.
// Include only from the platform layer's sources.
#include "Platform/Sound/PulseLibrary.h"
#include "Platform/Sound/SoundServer.h"

#include <memory>

class DefaultDeviceFollower : protected SoundServerConnection::Follower {
public:
    enum class Device { output, input };

protected:
    DefaultDeviceFollower(std::shared_ptr<SoundServerConnection> server, Device device)
        : server_(std::move(server)), device_(device)
    {
    }
    ~DefaultDeviceFollower() override = default;

    // Starts following (once); stopFollowing() ends it. A subclass calls stopFollowing() in its
    // own destructor, so that no reading reaches it once it is being destroyed.
    void startFollowing();
    void stopFollowing();

    // The connection is ready (at first and after every reconnection), before the first read.
    virtual void connected() {}
    // One reading of the default device: its channel volumes and its mute flag.
    virtual void deviceRead(const pa_cvolume& volume, bool muted) = 0;

private:
    void serverReady(pa_context* c) override;
    void serverEvent(pa_context* c, unsigned facility, unsigned kind, uint32_t index) override;
    void readServer(pa_context* c);
    void readDevice(pa_context* c, uint32_t index);
    static void onServer(pa_context* c, const pa_server_info* info, void* self);
    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* self);
    static void onSource(pa_context*, const pa_source_info* info, int eol, void* self);

    std::shared_ptr<SoundServerConnection> server_;
    Device device_;
    bool following_ = false;
    // Touched only with the connection's lock held.
    uint32_t defaultIndex_ = PA_INVALID_INDEX;
};
