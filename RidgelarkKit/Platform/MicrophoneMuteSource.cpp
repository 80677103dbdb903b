/*
 * Reports whether the default PulseAudio input is muted. The first start() follows the shared
 * connection; once that is ready, the server info gives the default source's name, and the source
 * info gives its index and mute flag. Later events repeat the chain from the server info, or from
 * the source alone when only that changed. Each reading is queued to the object's own thread.
 */
#include "Platform/MicrophoneMuteSource.h"

#include "Platform/PulseLibrary.h"
#include "Platform/SoundServer.h"

#include <QMetaObject>

void MicrophoneMuteSource::start(std::function<void(bool)> changed)
{
    // A repeated start() replaces the callback but does not follow the server twice.
    changed_ = std::move(changed);
    if (started_)
        return;
    started_ = true;
    begin();
}

void MicrophoneMuteSource::deliver(bool muted)
{
    // Queued with this object as context, so a reading still pending when it is destroyed is
    // dropped.
    QMetaObject::invokeMethod(
        this,
        [this, muted] {
            if (changed_)
                changed_(muted);
        },
        Qt::QueuedConnection);
}

namespace {

// Follows the default input on the shared connection. The callbacks run with the connection's
// lock held; readings reach the main thread through deliver().
class PulseMicrophoneMuteSource final : public MicrophoneMuteSource, SoundServerConnection::Follower {
public:
    explicit PulseMicrophoneMuteSource(std::shared_ptr<SoundServerConnection> server) : server_(std::move(server)) {}
    ~PulseMicrophoneMuteSource() override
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
        // An index from an earlier connection means nothing on a new one.
        defaultIndex_ = PA_INVALID_INDEX;
        readServer(c);
    }

    void serverEvent(pa_context* c, unsigned facility, unsigned kind, uint32_t index) override
    {
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
            readServer(c); // the default input may have changed
        else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_CHANGE
                 && index == defaultIndex_)
            track(pulse().pa_context_get_source_info_by_index(c, index, &PulseMicrophoneMuteSource::onSource, this));
    }

    void readServer(pa_context* c)
    {
        track(pulse().pa_context_get_server_info(c, &PulseMicrophoneMuteSource::onServer, this));
    }

    static void onServer(pa_context* c, const pa_server_info* info, void* self)
    {
        auto* me = static_cast<PulseMicrophoneMuteSource*>(self);
        if (!info || !info->default_source_name || !*info->default_source_name)
            return; // no input device
        me->track(pulse().pa_context_get_source_info_by_name(c, info->default_source_name, &PulseMicrophoneMuteSource::onSource, self));
    }

    static void onSource(pa_context*, const pa_source_info* info, int eol, void* self)
    {
        auto* me = static_cast<PulseMicrophoneMuteSource*>(self);
        // PulseAudio ends the answer with an extra call that has eol set and no info; a failure
        // has eol negative.
        if (eol != 0 || !info)
            return;
        // Kept so that serverEvent() can ignore changes of other sources.
        me->defaultIndex_ = info->index;
        me->deliver(info->mute != 0);
    }

    std::shared_ptr<SoundServerConnection> server_;
    bool following_ = false;
    // Touched only with the connection's lock held.
    uint32_t defaultIndex_ = PA_INVALID_INDEX;
};

} // namespace

std::unique_ptr<MicrophoneMuteSource> MicrophoneMuteSource::system(std::shared_ptr<SoundServerConnection> server)
{
    if (!server)
        server = std::make_shared<SoundServerConnection>();
    return std::make_unique<PulseMicrophoneMuteSource>(std::move(server));
}
