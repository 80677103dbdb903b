// Audio and video capture through Qt Multimedia, built as a module of its own that the program
// loads on the first microphone or camera request (see CaptureBackend.cpp).
#include "Platform/CaptureBackend.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCamera>
#include <QCameraDevice>
#include <QIODevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstring>

namespace {

// Set by the module's entry function before it hands out the backend, and read when a camera is
// built. While null, cameras keep their default format.
CaptureFormatChoice chooseFormat = nullptr;

// Reads the source's float samples and hands them on in blocks of `frames`.
class QtAudioStream final : public CaptureAudioStream {
public:
    // The buffer size is in bytes of mono float audio: 1024 frames give 1024 * 4 * 4 = 16384
    // bytes. It is set here because it has to be in place before the source starts.
    QtAudioStream(const QAudioDevice& device, const QAudioFormat& format, int frames, CaptureAudioSink* sink)
        : source_(device, format), frames_(frames), sink_(sink)
    {
        // About four blocks of room, so a busy main loop loses nothing.
        source_.setBufferSize(qsizetype(frames) * 4 * qsizetype(sizeof(float)));
    }
    // Connections are cut before stop(), so the state change that stopping causes cannot call the
    // sink while the stream is being torn down. The io_ check covers a device that was never
    // opened or that the backend has already deleted.
    ~QtAudioStream() override
    {
        if (io_)
            QObject::disconnect(io_, nullptr, &context_, nullptr);
        QObject::disconnect(&source_, nullptr, &context_, nullptr);
        source_.stop();
    }

    // Starts the source and only then connects to it. A failure at start is therefore reported by
    // the return value alone, while a later one reaches the sink through failed().
    bool begin()
    {
        io_ = source_.start();
        if (!io_ || source_.error() != QAudio::NoError)
            return false;
        QObject::connect(io_, &QIODevice::readyRead, &context_, [this] { pull(); });
        QObject::connect(&source_, &QAudioSource::stateChanged, &context_, [this](QAudio::State state) {
            // Stopping without an error is a normal end and is not passed on.
            if (state == QAudio::StoppedState && source_.error() != QAudio::NoError)
                sink_->failed();
        });
        return true;
    }

private:
    // Collects whatever has arrived and delivers whole blocks only. With 480 frames a block is
    // 1920 bytes: 5000 pending bytes give two blocks, and the remaining 1160 wait for the next
    // readyRead. The loop ends only if the block size is positive, which startAudio() ensures by
    // refusing frame counts of zero or less.
    void pull()
    {
        if (!io_)
            return;
        pending_ += io_->readAll();
        const qsizetype blockBytes = qsizetype(frames_) * qsizetype(sizeof(float));
        while (pending_.size() >= blockBytes) {
            QList<float> samples(frames_);
            // Copied into a float list because the byte buffer is not typed as float. The list
            // lives for one pass, so the sink must copy samples it wants to keep.
            std::memcpy(samples.data(), pending_.constData(), std::size_t(blockBytes));
            pending_.remove(0, blockBytes);
            sink_->block(samples.constData(), frames_);
        }
    }

    // Declared before source_ and so destroyed after it, which is why the destructor disconnects
    // by hand rather than relying on this object's end.
    QObject context_; // the connections' receiver: they end with the stream
    QAudioSource source_;
    // Owned by the backend, which may delete it when the stream breaks.
    QPointer<QIODevice> io_;
    QByteArray pending_;
    int frames_;
    CaptureAudioSink* sink_;
};

CameraPosition positionOf(const QCameraDevice& device)
{
    switch (device.position()) {
    case QCameraDevice::FrontFace: return CameraPosition::front;
    case QCameraDevice::BackFace: return CameraPosition::back;
    case QCameraDevice::UnspecifiedPosition: break;
    }
    return CameraPosition::unspecified;
}

// A QCamera feeding a video sink through a capture session. The sink may hand over frames on the
// backend's streaming thread; they are turned into images on the main thread.
class QtCamera final : public CaptureCamera {
public:
    // Builds the whole chain but leaves the camera stopped. The format must be matched back to one
    // of the device's own, since the choice function sees only size and frame rate.
    QtCamera(const QCameraDevice& device, CaptureFrameSink* sink)
        : camera_(device), sink_(sink)
    {
        std::vector<CameraFormat> formats;
        const auto offered = device.videoFormats();
        for (const auto& format : offered)
            formats.push_back(CameraFormat{format.resolution(), format.maxFrameRate()});
        if (const auto low = chooseFormat ? chooseFormat(formats) : std::nullopt) {
            for (const auto& format : offered) {
                if (format.resolution() == low->resolution && format.maxFrameRate() == low->maxFrameRate) {
                    camera_.setCameraFormat(format);
                    break;
                }
            }
        }
        session_.setCamera(&camera_);
        session_.setVideoSink(&videoSink_);
        // With context_ as receiver, a signal from another thread is queued to the thread that
        // built this object, so the conversion and the sink call run there.
        QObject::connect(&videoSink_, &QVideoSink::videoFrameChanged, &context_, [this](const QVideoFrame& frame) {
            // Frames still queued when the camera stops are discarded here.
            if (!camera_.isActive() || !frame.isValid())
                return;
            const QImage image = frame.toImage();
            if (!image.isNull())
                sink_->frame(image);
        });
    }
    ~QtCamera() override
    {
        // Cut first, so frames produced while the camera stops no longer reach the sink.
        QObject::disconnect(&videoSink_, nullptr, &context_, nullptr);
        camera_.stop();
    }

    bool usable() const { return camera_.isAvailable() && camera_.error() == QCamera::NoError; }
    void start() override { camera_.start(); }
    void stop() override { camera_.stop(); }
    bool isRunning() const override { return camera_.isActive(); }

private:
    QObject context_; // the connection's receiver, on the main thread
    QCamera camera_;
    QMediaCaptureSession session_;
    QVideoSink videoSink_;
    CaptureFrameSink* sink_;
};

// Holds no state of its own. The streams and cameras it returns are raw pointers that the caller
// owns and must delete.
class QtCaptureBackend final : public CaptureBackend {
public:
    CaptureAudioStream* startAudio(int frames, CaptureAudioSink* sink) override
    {
        if (frames <= 0 || !sink)
            return nullptr;
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return nullptr;
        QAudioFormat format;
        const int rate = device.preferredFormat().sampleRate();
        // Keeps the device's preferred rate and falls back to 48000 if it reports none. A block's
        // duration follows from this: 480 frames last 10 ms at 48000 but 30 ms at 16000.
        format.setSampleRate(rate > 0 ? rate : 48000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Float);
        // Held by a unique_ptr until begin() succeeds, so a failed start frees the device;
        // release() then passes ownership to the caller.
        auto stream = std::make_unique<QtAudioStream>(device, format, frames, sink);
        if (!stream->begin())
            return nullptr;
        return stream.release();
    }

    std::vector<CameraDevice> videoDevices() override
    {
        std::vector<CameraDevice> devices;
        for (const auto& device : QMediaDevices::videoInputs())
            devices.push_back(CameraDevice{device.id(), device.description(), positionOf(device), device.isDefault()});
        return devices;
    }

    CaptureCamera* openCamera(const QByteArray& id, CaptureFrameSink* sink) override
    {
        if (!sink)
            return nullptr;
        for (const auto& device : QMediaDevices::videoInputs()) {
            if (device.id() != id)
                continue;
            auto camera = std::make_unique<QtCamera>(device, sink);
            // An unavailable camera, or one already in error, is destroyed here and reported as
            // null, the same answer as for an unknown id.
            if (!camera->usable())
                return nullptr;
            return camera.release();
        }
        return nullptr;
    }
};

} // namespace

// C linkage keeps the symbol name unmangled, so the program can resolve it by its string, and
// default visibility exports it even if the module hides its other symbols.
extern "C" __attribute__((visibility("default"))) CaptureBackend* ridgelark_capture_backend(CaptureFormatChoice choose)
{
    chooseFormat = choose;
    // One static backend serves repeated calls; a later call only replaces the format choice. The
    // caller must not delete it.
    static QtCaptureBackend backend;
    return &backend;
}
