#pragma once
// Stand-ins for the output volume, the backlight and the microphone's capture.
#include "Platform/Sound/AudioInput.h"
#include "Platform/System/Backlight.h"
#include "Platform/Sound/OutputVolumeSource.h"

#include <QPointer>
#include <optional>

class FakeOutputVolumeSource final : public OutputVolumeSource {
public:
    bool started = false;
    // Sends a reading as the sound server's thread would: callable from any thread, it arrives
    // in a later turn of the main loop.
    void report(float volume, bool initial = false) { deliver({volume, initial}); }

protected:
    void begin() override { started = true; }
};

class FakeBacklight final : public BacklightSource {
public:
    bool hasDevice = false;               // a desktop by default
    std::optional<double> value = 0.5;    // nullopt: the read fails
    int reads = 0;
    bool present() override { return hasDevice; }
    std::optional<double> read() override
    {
        ++reads;
        return value;
    }
    void watch(std::function<void()> changed) override { changed_ = std::move(changed); }
    bool watched() const { return bool(changed_); }
    // The device announces a change and now reads `v`.
    void change(std::optional<double> v)
    {
        value = v;
        if (changed_)
            changed_();
    }

private:
    std::function<void()> changed_;
};

class FakeAudioCapture final : public AudioCapture {
public:
    void send(const QList<float>& samples) { emit block(samples); }
    void fail() { emit failed(); }
    void interrupt() { emit interrupted(); }
};

class FakeAudioInput final : public AudioInput {
public:
    bool available = true; // false: no input device, every start fails
    int starts = 0;
    QPointer<FakeAudioCapture> capture; // the running one, if any
    std::unique_ptr<AudioCapture> start(int frames) override
    {
        ++starts;
        lastFrames = frames;
        if (!available)
            return nullptr;
        auto c = std::make_unique<FakeAudioCapture>();
        capture = c.get();
        return c;
    }
    int lastFrames = 0;
};
