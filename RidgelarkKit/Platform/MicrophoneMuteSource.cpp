#include "Platform/MicrophoneMuteSource.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include <QMetaObject>

void MicrophoneMuteSource::start(std::function<void(bool)> changed)
{
    changed_ = std::move(changed);
    if (started_)
        return;
    started_ = true;
    begin();
}

void MicrophoneMuteSource::deliver(bool muted)
{
    QMetaObject::invokeMethod(
        this,
        [this, muted] {
            if (changed_)
                changed_(muted);
        },
        Qt::QueuedConnection);
}

namespace {

// One connection to the sound server on a threaded main loop. Everything below `begin()` runs on
// the loop's thread with its lock held; readings reach the main thread through deliver().
class PulseMicrophoneMuteSource final : public MicrophoneMuteSource {
public:
    ~PulseMicrophoneMuteSource() override { stop(); }

protected:
    void begin() override
    {
        if (loop_)
            return;
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            return;
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Ridgelark");
        if (!context_) {
            stop();
            return;
        }
        pa_context_set_state_callback(context_, &PulseMicrophoneMuteSource::onState, this);
        pa_context_set_subscribe_callback(context_, &PulseMicrophoneMuteSource::onEvent, this);
        // No autospawn and no retry: without a reachable server the flag simply stays unknown.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
            || pa_threaded_mainloop_start(loop_) < 0) {
            stop();
            return;
        }
    }

private:
    void stop()
    {
        if (!loop_)
            return;
        pa_threaded_mainloop_lock(loop_);
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_set_subscribe_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        pa_threaded_mainloop_unlock(loop_);
        // Joins the loop's thread (a no-op when it never started), so no callback outlives us.
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }

    static void onState(pa_context* c, void* self)
    {
        auto* me = static_cast<PulseMicrophoneMuteSource*>(self);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY: {
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
            if (pa_operation* op = pa_context_subscribe(c, mask, nullptr, nullptr))
                pa_operation_unref(op);
            me->readServer(c);
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // The loop cannot stop itself from its own thread; free it from the main thread.
            QMetaObject::invokeMethod(me, [me] { me->stop(); }, Qt::QueuedConnection);
            break;
        default: break;
        }
    }

    void readServer(pa_context* c)
    {
        if (pa_operation* op = pa_context_get_server_info(c, &PulseMicrophoneMuteSource::onServer, this))
            pa_operation_unref(op);
    }

    static void onServer(pa_context* c, const pa_server_info* info, void* self)
    {
        if (!info || !info->default_source_name || !*info->default_source_name)
            return; // no input device
        if (pa_operation* op = pa_context_get_source_info_by_name(c, info->default_source_name, &PulseMicrophoneMuteSource::onSource, self))
            pa_operation_unref(op);
    }

    static void onSource(pa_context*, const pa_source_info* info, int eol, void* self)
    {
        auto* me = static_cast<PulseMicrophoneMuteSource*>(self);
        if (eol != 0 || !info)
            return;
        me->defaultIndex_ = info->index;
        me->deliver(info->mute != 0);
    }

    static void onEvent(pa_context* c, pa_subscription_event_type_t t, uint32_t index, void* self)
    {
        auto* me = static_cast<PulseMicrophoneMuteSource*>(self);
        const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            me->readServer(c); // the default input may have changed
        } else if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_CHANGE
                   && index == me->defaultIndex_) {
            if (pa_operation* op = pa_context_get_source_info_by_index(c, index, &PulseMicrophoneMuteSource::onSource, self))
                pa_operation_unref(op);
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    // Touched only on the loop's thread.
    uint32_t defaultIndex_ = PA_INVALID_INDEX;
};

} // namespace

std::unique_ptr<MicrophoneMuteSource> MicrophoneMuteSource::system()
{
    return std::make_unique<PulseMicrophoneMuteSource>();
}
