#include "Platform/OutputVolumeSource.h"

#include "Platform/PulseLibrary.h"
#include "Platform/SoundServer.h"

#include <QMetaObject>
#include <cmath>

void OutputVolumeSource::start(std::function<void(VolumeReading)> changed)
{
    changed_ = std::move(changed);
    if (started_)
        return;
    started_ = true;
    begin();
}

void OutputVolumeSource::deliver(VolumeReading reading)
{
    QMetaObject::invokeMethod(
        this,
        [this, reading] {
            if (changed_)
                changed_(reading);
        },
        Qt::QueuedConnection);
}

namespace {

// Follows the default sink on the shared connection. A sink's change event also comes for
// things other than its volume (a stream starting, the sink suspending when idle), so a reading
// goes out only when the channel volumes differ from the last ones seen.
class PulseOutputVolumeSource final : public OutputVolumeSource, SoundServerConnection::Follower {
public:
    explicit PulseOutputVolumeSource(std::shared_ptr<SoundServerConnection> server) : server_(std::move(server)) {}
    ~PulseOutputVolumeSource() override
    {
        if (following_)
            server_->unfollow(this);
    }

protected:
    void begin() override
    {
        following_ = true;
        server_->follow(this);
    }

private:
    void serverReady(pa_context* c) override
    {
        defaultIndex_ = PA_INVALID_INDEX;
        pulse().pa_cvolume_init(&last_);
        initial_ = true;
        readServer(c);
    }

    void serverEvent(pa_context* c, unsigned facility, unsigned kind, uint32_t index) override
    {
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
            readServer(c); // the default output may have changed
        else if (facility == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_CHANGE
                 && index == defaultIndex_)
            track(pulse().pa_context_get_sink_info_by_index(c, index, &PulseOutputVolumeSource::onSink, this));
    }

    void readServer(pa_context* c) { track(pulse().pa_context_get_server_info(c, &PulseOutputVolumeSource::onServer, this)); }

    static void onServer(pa_context* c, const pa_server_info* info, void* self)
    {
        auto* me = static_cast<PulseOutputVolumeSource*>(self);
        if (!info || !info->default_sink_name || !*info->default_sink_name)
            return; // no output
        me->track(pulse().pa_context_get_sink_info_by_name(c, info->default_sink_name, &PulseOutputVolumeSource::onSink, self));
    }

    static void onSink(pa_context*, const pa_sink_info* info, int eol, void* self)
    {
        auto* me = static_cast<PulseOutputVolumeSource*>(self);
        if (eol != 0 || !info || !pulse().pa_cvolume_valid(&info->volume))
            return; // a failed read: nothing goes out
        me->defaultIndex_ = info->index;
        if (!me->initial_ && pulse().pa_cvolume_equal(&info->volume, &me->last_))
            return;
        me->last_ = info->volume;
        // A volume set to 70 % is stored as 45875/65536 (0.69999…): taken to the whole percent, so
        // it reads as the 70 % it was set to.
        const double percent = std::round(double(pulse().pa_cvolume_avg(&info->volume)) * 100.0 / double(PA_VOLUME_NORM));
        const float volume = float(percent / 100.0);
        me->deliver({volume, me->initial_});
        me->initial_ = false;
    }

    std::shared_ptr<SoundServerConnection> server_;
    bool following_ = false;
    // Touched only with the connection's lock held.
    uint32_t defaultIndex_ = PA_INVALID_INDEX;
    pa_cvolume last_{};
    bool initial_ = true;
};

} // namespace

std::unique_ptr<OutputVolumeSource> OutputVolumeSource::system(std::shared_ptr<SoundServerConnection> server)
{
    if (!server)
        server = std::make_shared<SoundServerConnection>();
    return std::make_unique<PulseOutputVolumeSource>(std::move(server));
}
