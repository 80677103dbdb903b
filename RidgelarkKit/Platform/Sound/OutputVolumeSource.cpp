#include "Platform/Sound/OutputVolumeSource.h"

#include "Platform/Sound/DefaultDeviceFollower.h"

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

// A sink's change event also comes for things other than its volume (a stream starting, the sink
// suspending when idle), so a reading goes out only when the channel volumes differ from the
// last ones seen.
class PulseOutputVolumeSource final : public OutputVolumeSource, DefaultDeviceFollower {
public:
    explicit PulseOutputVolumeSource(std::shared_ptr<SoundServerConnection> server)
        : DefaultDeviceFollower(std::move(server), Device::output)
    {
    }
    ~PulseOutputVolumeSource() override { stopFollowing(); }

protected:
    void begin() override { startFollowing(); }

private:
    void connected() override
    {
        pulse().pa_cvolume_init(&last_);
        initial_ = true;
    }

    void deviceRead(const pa_cvolume& volume, bool) override
    {
        if (!initial_ && pulse().pa_cvolume_equal(&volume, &last_))
            return;
        last_ = volume;
        // A volume set to 70 % is stored as 45875/65536 (0.69999…): taken to the whole percent, so
        // it reads as the 70 % it was set to.
        const double percent = std::round(double(pulse().pa_cvolume_avg(&volume)) * 100.0 / double(PA_VOLUME_NORM));
        deliver({float(percent / 100.0), initial_});
        initial_ = false;
    }

    // Touched only with the connection's lock held.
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
