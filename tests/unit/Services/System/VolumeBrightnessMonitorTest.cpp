/*
 * Checks when the volume and brightness monitors publish a reading. Volume reports are queued and
 * each one is assigned when posted events are handled, repeated values included. Brightness is
 * read once during construction and later changes are filtered: a failed read or a step within the
 * threshold publishes nothing. The fakes play the device, and signal spies count the assignments
 * made after construction.
 */
#include "Services/System/SystemBrightnessMonitor.h"
#include "Services/System/SystemVolumeMonitor.h"
#include "support/AudioFakes.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
// Volume reports reach the monitor only through posted events, so each check of a reported value
// needs this first.
void flush() { QCoreApplication::sendPostedEvents(); }
} // namespace

TEST(SystemVolumeMonitorTest, AssignsEveryReadingAndMarksTheOneFoundOnConnecting)
{
    auto source = std::make_shared<FakeOutputVolumeSource>();
    SystemVolumeMonitor monitor(source);
    QSignalSpy spy(&monitor, &SystemVolumeMonitor::volumeChanged);
    EXPECT_TRUE(source->started);
    EXPECT_EQ(monitor.volume(), 0.0f);

    source->report(0.40f, true);
    flush();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FLOAT_EQ(monitor.volume(), 0.40f);
    EXPECT_TRUE(monitor.isInitialReading());

    // Each change is one assignment, the same value included; a boost above 1 is kept as it is.
    for (float v : {0.45f, 0.45f, 1.3f})
        source->report(v);
    // Three queued readings are delivered one by one, not merged, which brings the count from 1 to
    // 4. They were reported without the initial mark, so the flag falls back to false.
    flush();
    EXPECT_EQ(spy.count(), 4);
    EXPECT_FLOAT_EQ(monitor.volume(), 1.3f);
    EXPECT_FALSE(monitor.isInitialReading());
}

// A source that outlives its monitor (a test's, or one shared) hands it nothing once it is gone,
// a reading already on its way included.
TEST(SystemVolumeMonitorTest, AMonitorThatIsGoneReceivesNothing)
{
    auto source = std::make_shared<FakeOutputVolumeSource>();
    auto monitor = std::make_unique<SystemVolumeMonitor>(source);
    ASSERT_TRUE(source->isListenedTo());
    source->report(0.5f);
    // The order matters: the report above is still queued when the monitor is destroyed.
    monitor.reset();
    EXPECT_FALSE(source->isListenedTo()) << "the source would call the monitor that is gone";
    flush(); // the queued reading finds nobody
}

TEST(SystemBrightnessMonitorTest, PublishRules)
{
    struct Case {
        const char* name;
        bool device;
        std::optional<double> first;
        std::vector<std::optional<double>> later;
        double expected;        // held at the end
        int assignmentsAfter;   // assignments after construction
    };
    // Drift is measured from the last published value. From 0.5, the readings 0.505 and 0.509 stay
    // within 0.01 and 0.5105 passes it; measured from reading to reading, no step would be large
    // enough. The exact-threshold case starts at 0.0 so that the difference is 0.01 without
    // rounding error.
    const Case cases[] = {
        {"no backlight: 1.0, never again", false, 0.3, {0.9}, 1.0, 0},
        {"first reading held", true, 0.42, {}, 0.42, 0},
        {"failed first reading falls back", true, std::nullopt, {}, 1.0, 0},
        {"drift published once past the threshold", true, 0.5, {0.505, 0.509, 0.5105}, 0.5105, 1},
        {"exactly the threshold is not a change", true, 0.0, {0.01}, 0.0, 0},
        {"a failed read keeps the last value", true, 0.6, {std::nullopt, 0.3, std::nullopt}, 0.3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto backlight = std::make_shared<FakeBacklight>();
        backlight->hasDevice = c.device;
        // The device and its first value must be set before the monitor is built, because its
        // constructor reads them.
        backlight->value = c.first;
        SystemBrightnessMonitor monitor(backlight);
        EXPECT_EQ(backlight->watched(), c.device);
        QSignalSpy spy(&monitor, &SystemBrightnessMonitor::brightnessChanged);
        // Unlike volume, a change is handled during the call, so no flush is needed.
        for (const auto& v : c.later)
            backlight->change(v);
        EXPECT_DOUBLE_EQ(monitor.brightness(), c.expected);
        EXPECT_EQ(spy.count(), c.assignmentsAfter);
        if (!c.device) {
            EXPECT_EQ(backlight->reads, 0);
        }
    }
}
