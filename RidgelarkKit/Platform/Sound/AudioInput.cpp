#include "Platform/Sound/AudioInput.h"

#include "Platform/Sound/PulseLibrary.h"
#include "Platform/Sound/SoundServer.h"

#include <QMetaObject>
#include <atomic>
#include <vector>

namespace {

// A record stream from the default input on the shared connection. Its callbacks run on the
// connection's loop thread with the loop's lock held; blocks reach the main thread queued. The
// stream is opened again each time the connection is (re)made, so the capture outlives a restart
// of the sound server.
class PulseAudioCapture final : public AudioCapture, SoundServerConnection::Follower {
public:
    PulseAudioCapture(std::shared_ptr<SoundServerConnection> server, int frames) : server_(std::move(server)), frames_(frames) {}
    ~PulseAudioCapture() override { server_->unfollow(this); }

    void begin() { server_->follow(this); }

private:
    // At most this many blocks wait for the main thread; more are dropped while it is busy.
    static constexpr int kBlocksInFlight = 4;

    void serverReady(pa_context* c) override
    {
        closeStream();
        pending_.clear();
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48000, 1};
        stream_ = pulse().pa_stream_new(c, "Microphone level", &spec, nullptr);
        if (!stream_) {
            fail();
            return;
        }
        pulse().pa_stream_set_state_callback(stream_, &PulseAudioCapture::onState, this);
        pulse().pa_stream_set_read_callback(stream_, &PulseAudioCapture::onRead, this);
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = uint32_t(-1);
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(frames_) * uint32_t(sizeof(float));
        // The source's own rate: nothing is resampled for a level.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_FIX_RATE);
        if (pulse().pa_stream_connect_record(stream_, nullptr, &attributes, flags) < 0) {
            closeStream();
            fail();
        }
    }

    void serverEvent(pa_context*, unsigned, unsigned, uint32_t) override {}

    void serverLost() override
    {
        // The stream fails with the connection (see onState); the blocks resume on serverReady().
        pending_.clear();
        QMetaObject::invokeMethod(this, [this] { emit interrupted(); }, Qt::QueuedConnection);
    }

    void leaving() override { closeStream(); }

    void closeStream()
    {
        if (!stream_)
            return;
        pulse().pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pulse().pa_stream_set_read_callback(stream_, nullptr, nullptr);
        if (pulse().pa_stream_get_state(stream_) == PA_STREAM_READY)
            pulse().pa_stream_disconnect(stream_);
        pulse().pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    void fail()
    {
        QMetaObject::invokeMethod(this, [this] { emit failed(); }, Qt::QueuedConnection);
    }

    static void onState(pa_stream* s, void* self)
    {
        auto* me = static_cast<PulseAudioCapture*>(self);
        const pa_stream_state_t state = pulse().pa_stream_get_state(s);
        if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
            return;
        // With the connection still up, the input itself is gone or refused the stream; otherwise
        // the server went away, which serverLost() has told.
        const bool connected = pulse().pa_context_get_state(pulse().pa_stream_get_context(s)) == PA_CONTEXT_READY;
        me->closeStream();
        if (connected)
            me->fail();
    }

    static void onRead(pa_stream* s, size_t, void* self)
    {
        auto* me = static_cast<PulseAudioCapture*>(self);
        const void* data = nullptr;
        size_t bytes = 0;
        while (me->stream_ == s && pulse().pa_stream_peek(s, &data, &bytes) == 0 && bytes > 0) {
            if (data) { // a hole (nullptr) is skipped
                const auto* samples = static_cast<const float*>(data);
                me->pending_.insert(me->pending_.end(), samples, samples + bytes / sizeof(float));
            }
            pulse().pa_stream_drop(s);
        }
        me->handOver();
    }

    void handOver()
    {
        std::size_t used = 0;
        while (pending_.size() - used >= std::size_t(frames_)) {
            const float* first = pending_.data() + used;
            used += std::size_t(frames_);
            if (inFlight_.load() >= kBlocksInFlight)
                continue;
            ++inFlight_;
            QList<float> samples(first, first + frames_);
            QMetaObject::invokeMethod(
                this,
                [this, samples = std::move(samples)] {
                    --inFlight_;
                    emit block(samples);
                },
                Qt::QueuedConnection);
        }
        pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(used));
    }

    std::shared_ptr<SoundServerConnection> server_;
    const int frames_;
    // Touched only with the connection's lock held.
    pa_stream* stream_ = nullptr;
    std::vector<float> pending_; // less than one block
    std::atomic<int> inFlight_{0};
};

class PulseAudioInput final : public AudioInput {
public:
    explicit PulseAudioInput(std::shared_ptr<SoundServerConnection> server) : server_(std::move(server)) {}

    std::unique_ptr<AudioCapture> start(int frames) override
    {
        if (frames <= 0 || !pulseLibrary())
            return nullptr;
        auto capture = std::make_unique<PulseAudioCapture>(server_, frames);
        capture->begin();
        return capture;
    }

private:
    std::shared_ptr<SoundServerConnection> server_;
};

} // namespace

std::unique_ptr<AudioInput> AudioInput::system(std::shared_ptr<SoundServerConnection> server)
{
    if (!server)
        server = std::make_shared<SoundServerConnection>();
    return std::make_unique<PulseAudioInput>(std::move(server));
}
