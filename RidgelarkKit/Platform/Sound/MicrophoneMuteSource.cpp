/*
 * Carries the default input's mute flag from the sound server's loop thread to this object's
 * thread: start() registers the follower, each reading goes through deviceRead() to deliver(), and
 * a queued call hands it to the stored function.
 */
#include "Platform/Sound/MicrophoneMuteSource.h"

#include "Platform/Sound/DefaultDeviceFollower.h"

#include <QMetaObject>

void MicrophoneMuteSource::start(std::function<void(bool)> changed)
{
    // A later call still swaps the function.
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
            // Checked when the queued call runs, so detach() also silences readings already
            // posted.
            if (changed_)
                changed_(muted);
        },
        Qt::QueuedConnection);
}

namespace {

class PulseMicrophoneMuteSource final : public MicrophoneMuteSource, DefaultDeviceFollower {
public:
    explicit PulseMicrophoneMuteSource(std::shared_ptr<SoundServerConnection> server)
        : DefaultDeviceFollower(std::move(server), Device::input)
    {
    }
    // Done here, while deviceRead() still has its override.
    ~PulseMicrophoneMuteSource() override { stopFollowing(); }

protected:
    void begin() override { startFollowing(); }

private:
    void deviceRead(const pa_cvolume&, bool muted) override { deliver(muted); }
};

} // namespace

std::unique_ptr<MicrophoneMuteSource> MicrophoneMuteSource::system(std::shared_ptr<SoundServerConnection> server)
{
    if (!server)
        server = std::make_shared<SoundServerConnection>();
    return std::make_unique<PulseMicrophoneMuteSource>(std::move(server));
}
