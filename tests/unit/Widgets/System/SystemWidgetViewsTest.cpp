/*
 * Drives the system tiles (load, network, disk, usage graph, machine facts) from fake counters and
 * checks their texts, rings, charts and repaints. A test changes the counters first and then calls
 * TileBench::tick(), which moves the uptime and publishes the shared tick that makes the shown
 * views read. The usage graph instead follows SystemHistoryStore, which samples when the manual
 * scheduler advances. Tests that record painting or count frames first let the entrance animations
 * settle, since those would be counted too. The last tests check the registered metadata and that
 * long texts are shown whole.
 */
#include "Services/System/SystemHistoryStore.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/FrameClock.h"
#include "Theme/RingGauge.h"
#include "Theme/RollingNumber.h"
#include "Theme/Sparkline.h"
#include "Theme/Theme.h"
#include "Widgets/System/DiskWidget.h"
#include "Widgets/Grid/GridMetrics.h"
#include "Widgets/System/NetworkWidget.h"
#include "Widgets/Kit/PercentRing.h"
#include "Widgets/System/SystemContext.h"
#include "Widgets/System/SystemInfoWidget.h"
#include "Widgets/System/SystemWidget.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "Widgets/System/UsageGraphWidget.h"
#include "support/Fakes.h"
#include "support/SystemFakes.h"
#include "support/ManualWallClock.h"
#include "support/PaintRecorder.h"
#include "support/Stillness.h"
#include "support/TextRecorder.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Shared stores and fake counters for one tile; tick() publishes the shared clock once.
struct TileBench {
    // Declaration order matters in this struct: the ticker refers to wallClock, and the history
    // takes counters and clock, so these have to be built before and destroyed after what uses
    // them.
    std::shared_ptr<FakeSystemCounters> counters = std::make_shared<FakeSystemCounters>();
    ManualWallClock wallClock;
    TickCoordinator ticker{wallClock};
    ManualScheduler clock;
    SystemHistoryStore history{counters, clock};
    SystemContext systemStores;
    TileContext env;

    // The context is filled with addresses of the bench's own members, so a bench must stay where
    // it is and outlive the views made from it.
    TileBench()
    {
        env.tickCoordinator = &ticker;
        systemStores.systemCounters = counters.get();
        systemStores.systemHistory = &history;
        env.system = &systemStores;
    }
    WidgetInstance instance(const char* kind, WidgetSize size) const
    {
        WidgetInstance i;
        i.id = QUuid::createUuid();
        i.kind = QString::fromLatin1(kind);
        i.size = size;
        return i;
    }
    template <typename View>
    std::unique_ptr<View> make(const char* kind, WidgetSize size)
    {
        auto view = std::make_unique<View>(env, size, instance(kind, size));
        // The view gets the grid's tile size less 20 in each direction, so that layout and text
        // fitting are checked at a size that belongs to the WidgetSize.
        view->resize((GridMetrics::tileSize(size) - QSizeF(20, 20)).toSize());
        view->show();
        return view;
    }
    // One tick of the shared clock, `seconds` after the last one on the counters' clock.
    void tick(double seconds)
    {
        // The uptime moves before the tick is published, because the views read during the
        // publishing and need the elapsed time to turn counter differences into rates.
        counters->uptime += seconds;
        ticker.setActive(true); // publishes at once
        // Switching off again lets the next call switch on, and so publish, once more.
        ticker.setActive(false);
    }
};

QString ringText(const PercentRing* ring)
{
    // Sizes without a given ring return null for it, which reads as "none" here instead of
    // crashing the test.
    return ring ? ring->number()->text() : QStringLiteral("none");
}

} // namespace

TEST(SystemWidgetView, FirstReadingShowsMemoryThenTheLoadAtEveryTick)
{
    TileBench b;
    b.counters->cpu = CpuTicks{100, 0, 100, 0};
    // Half the memory is in use, so the ring shows 50. The text counts in decimal gigabytes:
    // 17179869184 bytes are 17.18 and show as 17, and half of that shows as 8.6.
    b.counters->mem = MemoryCounters{17'179'869'184, 8'589'934'592};
    auto view = b.make<SystemWidgetView>("system", WidgetSize::large);
    // Built and shown at once: one reading, CPU 0 until there is a difference.
    EXPECT_EQ(view->reader().cpuHistory().size(), 1u);
    EXPECT_EQ(ringText(view->cpuRing()), "0");
    EXPECT_EQ(ringText(view->ramRing()), "50");
    EXPECT_EQ(view->detailText(), "RAM 8.6 / 17 GB");
    EXPECT_TRUE(view->chart()->values().size() < 2); // no line yet

    struct Step {
        std::uint64_t busy, idle;
        const char* ring;
        QColor tint;
    };
    const Theme t = Theme::defaultTheme();
    // The load is busy over busy plus idle since the last reading: 64 of 128 gives 50 and 96 of
    // 128 gives 75. The ring cuts the fraction off instead of rounding, so 120 of 128, or 93.75 %,
    // shows 93 and 999 of 1000 shows 99. The tint goes from accent to orange to red along the way.
    const Step steps[] = {
        {64, 64, "50", t.accent.color()},
        {96, 32, "75", QColor(255, 149, 0)},
        {120, 8, "93", QColor(255, 59, 48)},
        {999, 1, "99", QColor(255, 59, 48)},
    };
    for (const auto& s : steps) {
        b.counters->tick(s.busy, s.idle);
        b.tick(1);
        EXPECT_EQ(ringText(view->cpuRing()), s.ring);
        EXPECT_EQ(view->cpuRing()->gauge()->tint(), s.tint) << s.ring;
    }
    // The reading made when the tile was built and the four steps make five. The chart keeps the
    // exact fraction, 0.999, where the ring shows 99.
    EXPECT_EQ(view->chart()->values().size(), 5u);
    EXPECT_DOUBLE_EQ(view->chart()->values().back(), 0.999);

    // A tick right after the last reading reads nothing.
    b.counters->tick(50, 50);
    // The counters did move, so a reading would have added a sixth value. The 0.05 seconds since
    // the last one are too short for the tile to take it.
    b.tick(0.05);
    EXPECT_EQ(view->reader().cpuHistory().size(), 5u);

    auto wide = b.make<SystemWidgetView>("system", WidgetSize::wide);
    auto small = b.make<SystemWidgetView>("system", WidgetSize::small);
    EXPECT_NE(wide->ramRing(), nullptr);
    EXPECT_EQ(wide->chart(), nullptr);
    EXPECT_EQ(small->ramRing(), nullptr);
    EXPECT_EQ(small->chart(), nullptr);
}

TEST(SystemWidgetView, ALoadWaveringWithinOnePercentLeavesTheRingStill)
{
    // The ring shows the whole percentage its number shows: readings that differ by most of a
    // percent (over a pixel of arc) but read the same number neither spring nor repaint the ring;
    // a change of a few percent still springs there.
    TileBench b;
    b.counters->cpu = CpuTicks{100, 0, 100, 0};
    auto view = b.make<SystemWidgetView>("system", WidgetSize::small);
    b.counters->tick(4510, 5490);
    b.tick(1);
    // The recorder below must start from a ring at rest, or the frames of the entrance would count
    // as repaints.
    ASSERT_TRUE(settle({view.get()})) << "the entrance and the spring to the first reading did not end";
    const RingGauge* gauge = view->cpuRing()->gauge();
    ASSERT_FALSE(gauge->isAnimating());
    ASSERT_EQ(ringText(view->cpuRing()), "45");
    {
        PaintRecorder painted(const_cast<RingGauge*>(gauge));
        // Out of 10000 these loads run from 45.02 to 45.99 %, and each one cuts down to 45.
        for (std::uint64_t busy : {4595, 4505, 4590, 4502, 4599}) {
            b.counters->tick(busy, 10000 - busy);
            b.tick(1);
            EXPECT_FALSE(gauge->isAnimating()) << busy;
            EXPECT_DOUBLE_EQ(gauge->shownFraction(), 0.45) << busy;
            EXPECT_EQ(ringText(view->cpuRing()), "45");
        }
        ASSERT_TRUE(settle({view.get()}));
        EXPECT_TRUE(painted.painted.isEmpty()) << "a load within one percent repainted the ring";
    }
    b.counters->tick(5020, 4980);
    b.tick(1);
    EXPECT_EQ(ringText(view->cpuRing()), "50");
    EXPECT_TRUE(gauge->isAnimating());
    // value() is already the new target while the spring is still on its way there. The load of
    // 50.2 % arrives as the whole percentage, 0.50.
    EXPECT_DOUBLE_EQ(gauge->value(), 0.50);
}

TEST(PercentRing, TheRingAndItsDigitsMoveInTheSameWakeUps)
{
    // A reading that moves the arc and rolls the number: the digits' frames come with the ring's,
    // so the pair wakes the panel no more often than the ring alone. Told by which frames each
    // wake-up ran, not by how many wake-ups there were, which depends on how busy the machine is.
    AppearanceSettings appearance;
    FrameClock* clock = AppearanceSettings::frameClock(&appearance);
    ASSERT_NE(clock, nullptr);
    PercentRing ring(&appearance);
    ring.resize(50, 50);
    ring.set(0.30, QStringLiteral("30"), Qt::red, Qt::gray, Qt::white);
    ring.show();
    ASSERT_TRUE(settle({&ring})) << "the entrance did not end";

    int withRing = 0, withDigits = 0, digitsAlone = 0;
    // Connected only after the entrance has ended, so the counts cover the change from 30 to 40
    // alone.
    QObject::connect(clock, &FrameClock::woke, &ring, [&](const QList<const QObject*>& owners) {
        const bool digits = owners.contains(ring.number());
        // The owners are the objects whose frames ran in this wake-up. With the digits among them,
        // a second owner is needed to count the arc: two owners count for both, the digits by
        // themselves raise digitsAlone.
        const bool arc = owners.size() > (digits ? 1 : 0); // the ring's spring is the other motion
        withRing += arc ? 1 : 0;
        withDigits += digits ? 1 : 0;
        digitsAlone += digits && !arc ? 1 : 0;
    });
    ring.set(0.40, QStringLiteral("40"), Qt::red, Qt::gray, Qt::white);
    EXPECT_TRUE(ring.gauge()->isAnimating());
    ASSERT_TRUE(settle({&ring})) << "the ring and its digits did not come to rest";
    EXPECT_EQ(ringText(&ring), "40");
    // These two lower limits keep the check below from passing just because no frames ran at all.
    EXPECT_GE(withRing, 3);
    EXPECT_GE(withDigits, 1);
    EXPECT_EQ(digitsAlone, 0) << withDigits << " wake-ups ran the digits, " << withRing << " the ring";
}

TEST(NetworkWidgetView, ChartsTheLast24DownloadRates)
{
    TileBench b;
    b.counters->iface("eth0");
    auto view = b.make<NetworkWidgetView>("network", WidgetSize::large);
    EXPECT_EQ(view->texts(), (QStringList{"Network", "0 B/s", "0 B/s", "Down", "0 B/s", "Up"}));
    for (int i = 1; i <= 30; ++i) {
        // The counters are running totals, and the tile divides their growth by the elapsed time.
        // One second apart, growth of i times 1000 bytes reads as i KB/s.
        b.counters->iface("eth0").received += std::uint64_t(i) * 1000;
        b.counters->iface("eth0").sent += 5'000'000;
        b.tick(1);
    }
    ASSERT_EQ(view->history().size(), 24u);
    // Of the 30 rates the last 24 are kept, those of seconds 7 to 30, so the oldest is 7000 and
    // the newest 30000.
    EXPECT_DOUBLE_EQ(view->history().front(), 7000);
    EXPECT_DOUBLE_EQ(view->history().back(), 30000);
    EXPECT_DOUBLE_EQ(view->chart()->values().back(), 1.0); // the peak touches the top
    EXPECT_EQ(view->texts(), (QStringList{"Network", "30 KB/s", "30 KB/s", "Down", "5.0 MB/s", "Up"}));

    auto wide = b.make<NetworkWidgetView>("network", WidgetSize::wide);
    auto small = b.make<NetworkWidgetView>("network", WidgetSize::small);
    b.counters->iface("eth0").received += 1500;
    b.counters->iface("eth0").sent += 999;
    b.tick(1);
    // 1500 bytes in a second round up to 2 KB/s, while 999 stays below the step to kilobytes. The
    // small tile shows the same two rates in a shorter form.
    EXPECT_EQ(wide->texts(), (QStringList{"2 KB/s", "999 B/s"}));
    EXPECT_NE(wide->chart(), nullptr);
    EXPECT_EQ(small->texts(), (QStringList{"2K", "999"}));
    EXPECT_EQ(small->chart(), nullptr);
}

TEST(SystemWidgetViews, ATickRepaintsOnlyWhatReadsDifferently)
{
    // The network and disk tiles read their counters every second; most readings show the same
    // texts, and the tile then paints nothing but what its rings or chart move.
    TileBench b;
    b.counters->iface("eth0");
    b.counters->volume = VolumeCapacity{150'000'000'000, 500'000'000'000};
    auto network = b.make<NetworkWidgetView>("network", WidgetSize::wide);
    auto disk = b.make<DiskWidgetView>("disk", WidgetSize::wide);
    // One tick more than the limit pushes out whatever was recorded before, so another idle second
    // leaves the chart's values as they are.
    for (std::size_t i = 0; i <= NetworkWidget::historyLimit; ++i) // the chart's history full of idle seconds
        b.tick(1);
    ASSERT_TRUE(settle({network.get(), disk.get()})) << "the rings' and the chart's entrances did not end";

    {
        PaintRecorder onNetwork(network.get()), onDisk(disk.get());
        b.counters->volume = VolumeCapacity{150'000'001'000, 500'000'000'000}; // the same texts and ring
        b.tick(1); // an idle link: no bytes either way
        ASSERT_TRUE(settle({network.get(), disk.get()}));
        EXPECT_TRUE(onNetwork.painted.isEmpty()) << "an idle link repainted the network tile";
        EXPECT_TRUE(disk->ring()->geometry().contains(onDisk.painted.boundingRect()))
            << "a reading that shows the same texts repainted the disk tile's texts";
    }
    {
        PaintRecorder onNetwork(network.get());
        // Only the upload's text changes. The chart draws the download rates, so it has no reason
        // to repaint.
        b.counters->iface("eth0").sent += 5; // the upload reads "5 B/s", the download stays
        b.tick(1);
        ASSERT_TRUE(settle({network.get(), disk.get()}));
        EXPECT_EQ(network->texts(), (QStringList{"0 B/s", "5 B/s"}));
        const QRect chart = network->chart()->geometry();
        const QRect painted = onNetwork.painted.boundingRect();
        // An empty rectangle intersects nothing, so without this the chart check below could pass
        // with nothing painted.
        ASSERT_FALSE(painted.isEmpty());
        EXPECT_GE(painted.left(), network->width() / 2) << "the download's side was repainted";
        EXPECT_FALSE(painted.intersects(chart)) << "the unchanged chart was repainted";
    }
}

TEST(DiskWidgetView, KeepsTheLastGoodReading)
{
    TileBench b;
    // An empty optional is how the fake reports a failed query. With no earlier reading to keep,
    // the tile starts from zeros.
    b.counters->volume.reset(); // the query fails while the tile is built
    auto large = b.make<DiskWidgetView>("disk", WidgetSize::large);
    EXPECT_EQ(large->texts(), (QStringList{"Disk", "Healthy", "0.0 GB free \u00b7 0.0 GB"}));
    EXPECT_EQ(ringText(large->ring()), "0");
    EXPECT_DOUBLE_EQ(large->barFill().width(), 4); // an empty volume still shows a sliver

    b.counters->volume = VolumeCapacity{40'000'000'000, 500'107'862'016};
    b.tick(1);
    EXPECT_EQ(large->texts(), (QStringList{"Disk", "Watch", "40.0 GB free \u00b7 500 GB"}));
    // The ring shows the used share: 500.1 GB less 40 free is 460.1, or 92 %. That is enough for
    // the red tint and the word "Watch".
    EXPECT_EQ(ringText(large->ring()), "92");
    EXPECT_EQ(large->ring()->gauge()->tint(), QColor(255, 59, 48));
    b.counters->volume.reset();
    b.tick(1);
    // The failed query changes nothing: the ring stays at the last good reading instead of falling
    // back to the 0 it had at the start.
    EXPECT_EQ(ringText(large->ring()), "92");

    b.counters->volume = VolumeCapacity{250'000'000'000, 500'000'000'000};
    auto wide = b.make<DiskWidgetView>("disk", WidgetSize::wide);
    auto small = b.make<DiskWidgetView>("disk", WidgetSize::small);
    EXPECT_EQ(wide->texts(), (QStringList{"Disk", "250 GB free"}));
    EXPECT_EQ(small->texts(), QStringList{});
    EXPECT_EQ(small->ring()->width(), 40);
}

TEST(UsageGraphView, DrawsTheSharedHistory)
{
    TileBench b;
    b.counters->cpu = CpuTicks{100, 0, 100, 0};
    // The second number is the memory still available: 875 of 1000 leaves 125 in use, the 0.125
    // expected below.
    b.counters->mem = MemoryCounters{1000, 875};
    auto large = b.make<UsageGraphView>("usagegraph", WidgetSize::large);
    EXPECT_EQ(large->cpuValue()->text(), "0%"); // never sampled
    EXPECT_TRUE(large->cpuChart()->values().empty());

    // Activating the store takes a first sample at once, with CPU 0 for want of a difference and
    // RAM 0.125. Advancing by one interval adds the second, so both charts hold two values.
    b.history.setActive(true);
    // One busy tick out of eight gives a load of 0.125.
    b.counters->tick(1, 7);
    b.clock.advance(SystemHistoryStore::interval);
    EXPECT_EQ(large->cpuValue()->text(), "13%"); // 0.125 rounds up here; a ring shows 12
    EXPECT_EQ(large->ramValue()->text(), "13%");
    EXPECT_EQ(large->cpuChart()->values(), (std::vector<double>{0, 0.125}));
    EXPECT_EQ(large->ramChart()->values(), (std::vector<double>{0.125, 0.125}));

    // Large: the RAM legend at the trailing edge, grid labels 6 points inside the chart's edges.
    EXPECT_GT(large->ramLegend().left(), large->width() / 2);
    const QRectF chart = large->chartRect();
    const auto labels = large->gridLabels();
    // Each label pairs its text with a position. The size is asserted first because the lines
    // below index three labels.
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].first, "100");
    EXPECT_DOUBLE_EQ(labels[0].second.y(), chart.top() + 6);
    EXPECT_EQ(labels[1].first, "50");
    EXPECT_DOUBLE_EQ(labels[1].second.y(), chart.center().y());
    EXPECT_EQ(labels[2].first, "0");
    EXPECT_DOUBLE_EQ(labels[2].second.y(), chart.bottom() - 6);
    EXPECT_DOUBLE_EQ(labels[0].second.x(), chart.right() - 8);

    // Other sizes: no grid labels, RAM follows CPU.
    for (WidgetSize size : {WidgetSize::wide, WidgetSize::banner, WidgetSize::wideTall, WidgetSize::huge}) {
        auto view = b.make<UsageGraphView>("usagegraph", size);
        EXPECT_TRUE(view->gridLabels().empty());
        EXPECT_LT(view->ramLegend().left(), view->width() / 2);
        // A view made now has both samples at once, without another interval, since the history
        // belongs to the store and not to the view.
        EXPECT_EQ(view->cpuChart()->values().size(), 2u);
    }
}

TEST(UsageGraphView, AHiddenGraphReadsTheSamplesTakenMeanwhileWhenShownAgain)
{
    TileBench b;
    b.counters->cpu = CpuTicks{100, 0, 100, 0};
    b.counters->mem = MemoryCounters{1000, 875};
    // The store is active before the view is made, so the view starts out with the first sample,
    // the single 0 seen below.
    b.history.setActive(true);
    auto view = b.make<UsageGraphView>("usagegraph", WidgetSize::large);
    view->hide();
    b.counters->tick(1, 7);
    // The store keeps sampling while the view is hidden. What the view missed stays there for it
    // to read later.
    b.clock.advance(SystemHistoryStore::interval);
    // Off screen it follows nothing.
    EXPECT_EQ(view->cpuValue()->text(), "0%");
    EXPECT_EQ(view->cpuChart()->values(), (std::vector<double>{0}));
    // Showing the view makes it read the history again, with no new sample needed.
    view->show();
    EXPECT_EQ(view->cpuValue()->text(), "13%");
    EXPECT_EQ(view->cpuChart()->values(), (std::vector<double>{0, 0.125}));
    EXPECT_EQ(view->ramChart()->values(), (std::vector<double>{0.125, 0.125}));
}

TEST(SystemInfoView, RowsBySizeWithTheUptimeKeptCurrent)
{
    TileBench b;
    b.counters->uptime = 2520;
    b.counters->facts = MachineFacts{"Debian GNU/Linux 12", "desk.local", ""};
    using Rows = std::vector<std::pair<QString, QString>>;
    auto huge = b.make<SystemInfoView>("sysinfo", WidgetSize::huge);
    // 2520 seconds are 42 minutes, and the hours are left out while there are none. The device
    // name loses its ".local" ending, and an empty chip name shows as a dash.
    EXPECT_EQ(huge->rows(), (Rows{{"Uptime", "42m"}, {"OS", "Debian GNU/Linux 12"}, {"Device", "desk"}, {"Chip", "\u2014"}}));
    // The difference brings the uptime to exactly 18420 seconds: 5 hours are 18000, and the
    // remaining 420 are 7 minutes.
    b.tick(18420 - 2520);
    EXPECT_EQ(huge->rows().front().second, "5h 7m");
    EXPECT_EQ(b.counters->factReads, 1); // the facts are not read again at a tick

    // Smaller sizes show fewer rows: four on huge above, three on tall and large, two on wide.
    EXPECT_EQ(b.make<SystemInfoView>("sysinfo", WidgetSize::wide)->rows().size(), 2u);
    EXPECT_EQ(b.make<SystemInfoView>("sysinfo", WidgetSize::tall)->rows().size(), 3u);
    EXPECT_EQ(b.make<SystemInfoView>("sysinfo", WidgetSize::large)->rows().size(), 3u);
}

TEST(SystemWidgetsRegistry, KindsAndSizes)
{
    using S = WidgetSize;
    struct Case {
        WidgetMetadata m;
        const char* kind;
        const char* name;
        const char* symbol;
        std::vector<WidgetSize> sizes;
        WidgetSize defaultSize;
        double refresh;
    };
    // A row holds the metadata followed by what is expected of it. The sizes are compared as a
    // vector, so their order counts too.
    const Case cases[] = {
        {SystemWidget::metadata(), "system", "CPU / RAM", "cpu", {S::small, S::wide, S::large}, S::wide, 2},
        {UsageGraphWidget::metadata(), "usagegraph", "CPU / RAM Graph", "chart.xyaxis.line",
         {S::wide, S::large, S::banner, S::wideTall, S::huge}, S::large, 2},
        {SystemInfoWidget::metadata(), "sysinfo", "System Info", "macbook", {S::wide, S::large, S::tall, S::huge},
         S::large, 5},
        {NetworkWidget::metadata(), "network", "Network", "network", {S::small, S::wide, S::large, S::banner}, S::wide, 1},
        {DiskWidget::metadata(), "disk", "Disk", "internaldrive", {S::small, S::wide, S::large}, S::small, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.m.kind, c.kind);
        EXPECT_EQ(c.m.displayName, c.name) << c.kind;
        EXPECT_EQ(c.m.symbol, c.symbol) << c.kind;
        EXPECT_EQ(c.m.allowedSizes, c.sizes) << c.kind;
        EXPECT_EQ(c.m.defaultSize, c.defaultSize) << c.kind;
        EXPECT_EQ(c.m.refresh, RefreshCadence::every(c.refresh)) << c.kind;
        // The same for all five kinds, so these two are checked here without a column in the
        // table.
        EXPECT_TRUE(c.m.permissions.empty());
        EXPECT_FALSE(c.m.hasSettings);
    }
}

// The one-column tile shows a long system name whole, over the lines under its label.
TEST(SystemInfoView, TheTallTileShowsTheWholeSystemName)
{
    TileBench b;
    // The added "(bookworm)" makes the name longer than the one in the rows test, to put the
    // narrow tile to the test.
    b.counters->facts = MachineFacts{"Debian GNU/Linux 12 (bookworm)", "desk.local", ""};
    for (WidgetSize size : {WidgetSize::tall, WidgetSize::large, WidgetSize::huge}) {
        auto view = b.make<SystemInfoView>("sysinfo", size);
        const auto texts = TextRecorder::texts(*view);
        // On failure the message names the size and describes the recorded texts, so the log shows
        // what was drawn instead.
        EXPECT_TRUE(TextRecorder::showsWhole(texts, "Debian GNU/Linux 12 (bookworm)", view->size()))
            << toString(size).toStdString() << ": " << TextRecorder::describe(texts, view->size()).toStdString();
    }
}
