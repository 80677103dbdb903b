/*
 * Checks how the monitor turns its sources into a do-not-disturb state and a muted state. The
 * do-not-disturb source is read once during construction and again on each announced change, and
 * either of its two flags is enough to switch the state on. Microphone reports may come from
 * another thread and take effect only when the main thread handles its posted events, which the
 * tests trigger with flush(). Both states are signalled per reading, even when the value stays the
 * same.
 */
#include "Services/System/SystemStatusMonitor.h"
#include "support/StatusFakes.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {
// Delivers what is queued for objects of the calling thread at once, without a running event loop.
void flush()
{
    QCoreApplication::sendPostedEvents();
}
} // namespace

TEST(SystemStatusMonitorTest, DoNotDisturbIsOnWhenEitherSettingSaysSo)
{
    struct Case {
        DoNotDisturbReading reading;
        bool on;
    };
    const Case cases[] = {
        {{false, false}, false}, // both missing or off
        {{true, false}, true},
        {{false, true}, true},
        {{true, true}, true},
    };
    for (const auto& c : cases) {
        ScopedStatusSources fakes;
        fakes.doNotDisturb->next = c.reading;
        SystemStatusMonitor monitor(fakes.sources());
        // Read once while building, so the value is real from the start.
        EXPECT_EQ(fakes.doNotDisturb->reads, 1);
        EXPECT_EQ(monitor.isDND(), c.on) << c.reading.bannersHidden << c.reading.notificationsInhibited;
    }
}

TEST(SystemStatusMonitorTest, DoNotDisturbIsReadAgainOnlyWhenASourceAnnouncesAChange)
{
    ScopedStatusSources fakes;
    SystemStatusMonitor monitor(fakes.sources());
    EXPECT_EQ(fakes.doNotDisturb->watches, 1);
    int dnd = 0;
    QObject::connect(&monitor, &SystemStatusMonitor::isDNDChanged, [&] { ++dnd; });
    flush();
    EXPECT_EQ(fakes.doNotDisturb->reads, 1); // nothing wakes while nothing changes
    fakes.doNotDisturb->announceChange();
    EXPECT_EQ(fakes.doNotDisturb->reads, 2);
    EXPECT_EQ(dnd, 1); // unchanged, yet assigned on every reading
    EXPECT_FALSE(monitor.isDND());
    // Setting the next reading changes nothing by itself; the monitor picks it up when the change
    // is announced.
    fakes.doNotDisturb->next.bannersHidden = true;
    fakes.doNotDisturb->announceChange();
    EXPECT_TRUE(monitor.isDND());
    fakes.doNotDisturb->next = {};
    fakes.doNotDisturb->announceChange();
    EXPECT_FALSE(monitor.isDND());
    // Neither an answer nor a change notice reaches a monitor that is gone.
    fakes.doNotDisturb->answerLater = true;
    {
        // The read its constructor starts is held back by answerLater, so it is still unanswered
        // when the scope ends.
        SystemStatusMonitor gone(fakes.sources());
    }
    fakes.doNotDisturb->announceChange();
    fakes.doNotDisturb->answerAll();
}

TEST(SystemStatusMonitorTest, MuteReadingsArePublishedOnTheMainThread)
{
    ScopedStatusSources fakes;
    SystemStatusMonitor monitor(fakes.sources());
    EXPECT_TRUE(fakes.microphone->started);
    int notices = 0;
    QObject::connect(&monitor, &SystemStatusMonitor::isMutedChanged, [&] {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        ++notices;
    });
    std::thread server([&] {
        fakes.microphone->report(true);
        fakes.microphone->report(true);
    });
    // Joining first guarantees that both reports were made, so the false below shows that they
    // wait in the queue and are not merely late.
    server.join();
    EXPECT_FALSE(monitor.isMuted()); // not before the main thread takes it
    flush();
    EXPECT_TRUE(monitor.isMuted());
    EXPECT_EQ(notices, 2); // one assignment per notification, changed or not
    fakes.microphone->report(false);
    flush();
    EXPECT_FALSE(monitor.isMuted());
}

TEST(SystemStatusMonitorTest, WithoutAnInputDeviceTheMicrophoneIsNotMuted)
{
    ScopedStatusSources fakes;
    SystemStatusMonitor monitor(fakes.sources());
    int muted = 0;
    QObject::connect(&monitor, &SystemStatusMonitor::isMutedChanged, [&] { ++muted; });
    // Without this, a report still in the queue would escape the checks below.
    flush();
    EXPECT_FALSE(monitor.isMuted());
    EXPECT_EQ(muted, 0);
}
