#include "Platform/AudioInput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> loaded{false};

class QtAudioCapture final : public AudioCapture {
public:
    QtAudioCapture(const QAudioDevice& device, const QAudioFormat& format, int frames)
        : source_(device, format), frames_(frames)
    {
        // About four blocks of room, so a busy main loop loses nothing.
        source_.setBufferSize(qsizetype(frames) * 4 * qsizetype(sizeof(float)));
    }
    ~QtAudioCapture() override
    {
        if (io_)
            QObject::disconnect(io_, nullptr, this, nullptr);
        source_.stop();
    }

    bool begin()
    {
        io_ = source_.start();
        if (!io_ || source_.error() != QAudio::NoError)
            return false;
        connect(io_, &QIODevice::readyRead, this, [this] { pull(); });
        connect(&source_, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::StoppedState && source_.error() != QAudio::NoError)
                emit failed();
        });
        return true;
    }

private:
    void pull()
    {
        if (!io_)
            return;
        pending_ += io_->readAll();
        const qsizetype blockBytes = qsizetype(frames_) * qsizetype(sizeof(float));
        while (pending_.size() >= blockBytes) {
            QList<float> samples(frames_);
            std::memcpy(samples.data(), pending_.constData(), std::size_t(blockBytes));
            pending_.remove(0, blockBytes);
            emit block(samples);
        }
    }

    QAudioSource source_;
    // Owned by the backend, which may delete it when the stream breaks.
    QPointer<QIODevice> io_;
    QByteArray pending_;
    int frames_;
};

class QtAudioInput final : public AudioInput {
public:
    std::unique_ptr<AudioCapture> start(int frames) override
    {
        if (frames <= 0)
            return nullptr;
        loaded = true;
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return nullptr;
        QAudioFormat format;
        const int rate = device.preferredFormat().sampleRate();
        format.setSampleRate(rate > 0 ? rate : 48000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        auto capture = std::make_unique<QtAudioCapture>(device, format, frames);
        if (!capture->begin())
            return nullptr;
        return capture;
    }
};

} // namespace

std::unique_ptr<AudioInput> AudioInput::system()
{
    return std::make_unique<QtAudioInput>();
}

bool AudioInput::backendLoaded()
{
    return loaded;
}
