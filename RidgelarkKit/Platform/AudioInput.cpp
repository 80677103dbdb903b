/*
 * Connects the capture module's audio stream to Qt signals. start() builds a ModuleAudioCapture
 * that hands itself to the stream as its sink, and each block of samples is copied into a QList
 * before it is emitted.
 */
#include "Platform/AudioInput.h"

#include "Platform/CaptureBackend.h"

#include <atomic>

namespace {

std::atomic<bool> loaded{false};

// The capture module's stream behind the AudioCapture interface.
class ModuleAudioCapture final : public AudioCapture, private CaptureAudioSink {
public:
    // Starts the stream; isRunning() tells whether it did.
    ModuleAudioCapture(CaptureBackend& backend, int frames) : stream_(backend.startAudio(frames, this)) {}

    bool isRunning() const { return stream_ != nullptr; }

private:
    void block(const float* samples, int frames) override { emit AudioCapture::block(QList<float>(samples, samples + frames)); }
    void failed() override { emit AudioCapture::failed(); }

    // Null when startAudio() gave no stream, which start() turns into a null capture.
    std::unique_ptr<CaptureAudioStream> stream_;
};

class ModuleAudioInput final : public AudioInput {
public:
    std::unique_ptr<AudioCapture> start(int frames) override
    {
        if (frames <= 0)
            return nullptr;
        CaptureBackend* backend = CaptureBackend::loaded();
        if (!backend)
            return nullptr;
        // Set as soon as the module is there and not cleared again, even if the stream then fails
        // to start.
        loaded = true;
        auto capture = std::make_unique<ModuleAudioCapture>(*backend, frames);
        if (!capture->isRunning())
            return nullptr;
        return capture;
    }
};

} // namespace

std::unique_ptr<AudioInput> AudioInput::system()
{
    return std::make_unique<ModuleAudioInput>();
}

bool AudioInput::backendLoaded()
{
    return loaded;
}
