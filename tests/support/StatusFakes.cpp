#include "support/StatusFakes.h"

SystemStatusMonitor::Sources ScopedStatusSources::sources()
{
    return {microphone, doNotDisturb, &clock};
}

ScopedStatusSources::ScopedStatusSources()
{
    SystemStatusMonitor::setSourceFactory([this] { return sources(); });
}

ScopedStatusSources::~ScopedStatusSources()
{
    // The installed factory captured this, so it must be replaced before the object goes.
    installQuietDefaults();
}

void ScopedStatusSources::installQuietDefaults()
{
    SystemStatusMonitor::setSourceFactory([] {
        // Static, because the returned sources keep a pointer to it.
        static ManualScheduler still;
        return SystemStatusMonitor::Sources{std::make_shared<FakeMicrophoneMuteSource>(),
                                            std::make_shared<FakeDoNotDisturbSource>(), &still};
    });
}
