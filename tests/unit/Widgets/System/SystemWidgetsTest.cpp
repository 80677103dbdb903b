/*
 * Feeds fixed tables of inputs through the static formatting functions of the system tiles and
 * compares the exact text, colour or measure that comes back. No widget is built and no service is
 * read, so a failure points at the function itself. Where a table is looped over, the failing row
 * prints its input.
 */
#include "Platform/System/SystemCounters.h"
#include "Theme/Theme.h"
#include "Widgets/System/DiskWidget.h"
#include "Widgets/System/NetworkWidget.h"
#include "Widgets/System/SystemInfoWidget.h"
#include "Widgets/System/SystemWidget.h"
#include "Widgets/System/UsageGraphWidget.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
const QColor kOrange(255, 149, 0);
const QColor kRed(255, 59, 48);
} // namespace

// Rounding differs by place. A ring cuts off, so 0.999 gives "99" and "100" waits for a full 1.0,
// while a legend rounds halves up, so 0.125 (12.5) gives "13%" and 0.005 gives "1%". NaN must come
// out as zero in both.
TEST(SystemWidgetsFormatTest, PercentagesTruncateInRingsAndRoundInLegends)
{
    struct Case {
        double value;
        const char* ring;
        const char* legend;
    };
    const Case cases[] = {
        {0.125, "12", "13%"}, {0.999, "99", "100%"}, {1.0, "100", "100%"}, {0.0, "0", "0%"},
        {0.005, "0", "1%"},   {0.694, "69", "69%"},  {std::nan(""), "0", "0%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemWidget::ringText(c.value), c.ring) << c.value;
        EXPECT_EQ(UsageGraphWidget::legendText(c.value), c.legend) << c.value;
    }
}

TEST(SystemWidgetsFormatTest, TintsAndStatuses)
{
    const Theme t = Theme::defaultTheme();
    const QColor accent = t.accent.color();
    struct Case {
        double value;
        QColor system;
        QColor disk;
        const char* status;
    };
    // Each limit belongs to the higher band: 0.69 keeps the accent in the system ring and 0.70 is
    // orange. Disks change later, at 0.80 to orange, and are still orange at 0.90, where the
    // system ring is red already. The status word changes together with the disk's orange and has
    // no further step at red.
    const Case cases[] = {
        {0.0, accent, accent, "Healthy"},  {0.69, accent, accent, "Healthy"}, {0.70, kOrange, accent, "Healthy"},
        {0.79, kOrange, accent, "Healthy"}, {0.80, kOrange, kOrange, "Watch"}, {0.89, kOrange, kOrange, "Watch"},
        {0.90, kRed, kOrange, "Watch"},     {0.92, kRed, kRed, "Watch"},       {1.0, kRed, kRed, "Watch"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemWidget::tint(c.value, t), c.system) << c.value;
        EXPECT_EQ(DiskWidget::tint(c.value, t), c.disk) << c.value;
        EXPECT_EQ(DiskWidget::status(c.value), c.status) << c.value;
    }
}

TEST(SystemWidgetsFormatTest, RatesAndSizes)
{
    struct Rate {
        double v;
        const char* format;
        const char* compact;
    };
    // Units are decimal and chosen before rounding, so 999'999 stays in kilobytes and rounds up to
    // "1000 KB/s" instead of becoming "1.0 MB/s". Kilobytes have no decimals and megabytes have
    // one.
    const Rate rates[] = {
        {0, "0 B/s", "0"},
        {999, "999 B/s", "999"},
        {1000, "1 KB/s", "1K"},
        {1500, "2 KB/s", "2K"}, // rounded, not truncated
        {999'999, "1000 KB/s", "1000K"},
        {1'000'000, "1.0 MB/s", "1.0M"},
        {12'345'678, "12.3 MB/s", "12.3M"},
    };
    for (const auto& r : rates) {
        EXPECT_EQ(NetworkWidget::format(r.v), r.format) << r.v;
        EXPECT_EQ(NetworkWidget::compact(r.v), r.compact) << r.v;
    }

    struct Size {
        std::int64_t bytes;
        const char* text;
    };
    // One decimal below 100 GB and none from there on: 500'107'862'016 bytes is 500.1 GB and reads
    // "500 GB".
    const Size sizes[] = {
        {0, "0.0 GB"}, {99'000'000'000, "99.0 GB"}, {100'000'000'000, "100 GB"}, {500'107'862'016, "500 GB"},
        {1'234'567'890, "1.2 GB"},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(DiskWidget::gb(s.bytes), s.text) << s.bytes;

    // Half of 17'179'869'184 bytes is 8.59 GB, shown with one decimal, while the total is shown
    // without any. A total of zero must still give text.
    EXPECT_EQ(SystemWidget::ramDetail(0.5, 17'179'869'184), "RAM 8.6 / 17 GB");
    EXPECT_EQ(SystemWidget::ramDetail(0, 0), "RAM 0.0 / 0 GB");
    // An empty disk keeps a stub 4 wide; beyond that the width is the share of the track, 0.5 *
    // 200 = 100.
    EXPECT_DOUBLE_EQ(DiskWidget::barWidth(0, 200), 4);
    EXPECT_DOUBLE_EQ(DiskWidget::barWidth(0.5, 200), 100);
}

TEST(SystemWidgetsFormatTest, NetworkChartScale)
{
    EXPECT_EQ(NetworkWidget::chartValues({}), std::vector<double>{});
    // Values are divided by their peak only when it is large enough: 400 turns 100 into 0.25, but
    // a peak of 0.5 is not stretched to full height.
    EXPECT_EQ(NetworkWidget::chartValues({0.5, 0.25}), (std::vector<double>{0.5, 0.25})); // unscaled
    EXPECT_EQ(NetworkWidget::chartValues({100, 400, 200}), (std::vector<double>{0.25, 1, 0.5}));
    EXPECT_EQ(NetworkWidget::peak({100, 400, 200}), 400);
    EXPECT_EQ(NetworkWidget::peak({}), 0);
}

TEST(SystemWidgetsFormatTest, UptimeAndRows)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // Minutes are cut, not rounded, and at most the two largest units are shown: 90061 s is 1 d 1
    // h 1 min 1 s and reads "1d 1h". Negative, NaN and 1e300 inputs must give "0m", since
    // converting a double that does not fit an integer is undefined.
    const Case cases[] = {
        {0, "0m"},       {59.9, "0m"},         {2520, "42m"},      {3599, "59m"},          {3600, "1h 0m"},
        {18420, "5h 7m"}, {86399, "23h 59m"}, {86400, "1d 0h"},   {90061, "1d 1h"},       {273600, "3d 4h"},
        {-5, "0m"},      {std::nan(""), "0m"}, {1e300, "0m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemInfoWidget::uptimeString(c.seconds), c.text) << c.seconds;

    // Every ".local" is removed, also in the middle of a name, and the match is case-sensitive.
    EXPECT_EQ(SystemInfoWidget::deviceName("desk.local"), "desk");
    EXPECT_EQ(SystemInfoWidget::deviceName("a.local.b.local"), "a.b");
    EXPECT_EQ(SystemInfoWidget::deviceName("desk.LOCAL"), "desk.LOCAL");

    const MachineFacts facts{"Debian GNU/Linux 12", "desk.local", ""};
    using Rows = std::vector<std::pair<QString, QString>>;
    // Each longer list extends the shorter one, so the comparisons fix the order of the rows as
    // well as their number per size.
    const Rows two{{"Uptime", "42m"}, {"OS", "Debian GNU/Linux 12"}};
    Rows three = two;
    three.emplace_back("Device", "desk");
    Rows four = three;
    four.emplace_back("Chip", "\u2014");
    EXPECT_EQ(SystemInfoWidget::rows(WidgetSize::wide, 2520, facts), two);
    EXPECT_EQ(SystemInfoWidget::rows(WidgetSize::tall, 2520, facts), three);
    EXPECT_EQ(SystemInfoWidget::rows(WidgetSize::large, 2520, facts), three);
    EXPECT_EQ(SystemInfoWidget::rows(WidgetSize::huge, 2520, facts), four);
}

TEST(SystemWidgetsFormatTest, GridLabelsStayInsideTheChart)
{
    // A straight mapping would centre the outer labels at 0 and 40, on the chart's edges. They are
    // expected 6 inside instead, and the middle one stays at 20.
    EXPECT_DOUBLE_EQ(UsageGraphWidget::labelCentreY(1.0, 40), 6);
    EXPECT_DOUBLE_EQ(UsageGraphWidget::labelCentreY(0.5, 40), 20);
    EXPECT_DOUBLE_EQ(UsageGraphWidget::labelCentreY(0.0, 40), 34);
}
