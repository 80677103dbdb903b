#include "Services/Media/AudioLevelStore.h"

#include "Platform/Sound/AudioInput.h"
#include "Platform/Files/UserDefaults.h"

#include <algorithm>
#include <cmath>

AudioLevelStore::AudioLevelStore(UserDefaults& defaults, std::shared_ptr<AudioInput> input, QObject* parent)
    : QObject(parent), defaults_(defaults), input_(std::move(input)), levels_(kLevelCount, 0.0)
{
    authorized_ = authorizationStatus() == Authorization::authorized;
}

AudioLevelStore::~AudioLevelStore() = default;

AudioLevelStore::Authorization AudioLevelStore::authorizationStatus() const
{
    if (deniedNow_)
        return Authorization::denied;
    return defaults_.boolForKey(kConsentKey) ? Authorization::authorized : Authorization::notDetermined;
}

double AudioLevelStore::level(std::span<const float> samples)
{
    if (samples.empty())
        return 0;
    float sum = 0;
    for (float s : samples)
        sum += s * s;
    const float rms = std::sqrt(sum / float(samples.size()));
    return double(std::min(rms * kGain, 1.0f));
}

void AudioLevelStore::startIfAuthorized(const void* client)
{
    if (client)
        clients_.insert(client);
    setAuthorized(authorizationStatus() == Authorization::authorized);
    if (authorized_)
        beginTap();
}

void AudioLevelStore::requestAndStart()
{
    // The tap on the button is the consent; a device that failed before is tried again.
    deniedNow_ = false;
    if (!defaults_.boolForKey(kConsentKey))
        defaults_.setBool(kConsentKey, true);
    setAuthorized(true);
    beginTap();
}

void AudioLevelStore::stop(const void* client)
{
    if (client)
        clients_.erase(client);
    if (clients_.empty())
        end();
}

void AudioLevelStore::beginTap()
{
    if (running_ || capture_ || !input_)
        return; // measuring, or waiting for the sound server to come back
    capture_ = input_->start(kBlockFrames);
    if (!capture_) {
        // No input or no server: nothing stays half open, and the tile offers the button again.
        deniedNow_ = true;
        setAuthorized(false);
        return;
    }
    connect(capture_.get(), &AudioCapture::block, this, [this](const QList<float>& samples) {
        if (!running_)
            setRunning(true); // the sound server is back
        push(level(std::span<const float>(samples.constData(), std::size_t(samples.size()))));
    });
    connect(capture_.get(), &AudioCapture::interrupted, this, [this] {
        // The capture is kept: its blocks come again when the server is back. Until then the
        // tile rests, as when it does not measure.
        if (running_) {
            setRunning(false);
            levels_ = QList<double>(kLevelCount, 0.0);
            emit levelsChanged();
        }
    });
    connect(capture_.get(), &AudioCapture::failed, this, [this] {
        // Released later: the capture is still inside its own signal.
        if (capture_)
            capture_.release()->deleteLater();
        deniedNow_ = true;
        setAuthorized(false);
        setRunning(false);
        levels_ = QList<double>(kLevelCount, 0.0);
        emit levelsChanged();
    });
    setRunning(true);
}

void AudioLevelStore::end()
{
    capture_.reset(); // also one that waits for the sound server
    if (!running_)
        return;
    setRunning(false);
    levels_ = QList<double>(kLevelCount, 0.0);
    emit levelsChanged();
}

void AudioLevelStore::push(double value)
{
    levels_.removeFirst();
    levels_.append(value);
    emit levelsChanged();
}

void AudioLevelStore::setAuthorized(bool value)
{
    authorized_ = value;
    emit authorizedChanged();
}

void AudioLevelStore::setRunning(bool value)
{
    running_ = value;
    emit runningChanged();
}
