/*
 * Checks the heads-up pill for volume and brightness: the icon and percentage chosen for a level,
 * the width of the bar's fill, and the colours after a change of theme. The first two go through
 * static functions and need no widget. The last one builds a view on a theme store and samples a
 * rendered pixel before and after another palette is selected.
 */
#include "Notch/NotchHUDView.h"

#include "Theme/ThemeStore.h"
#include "support/TestEnvironment.h"

#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(NotchHUDView, IconAndPercentageFollowKindAndLevel)
{
    struct Case {
        HUDType type;
        const char* icon;
        const char* percent;
    };
    // The percentage is cut off, not rounded: 0.329 reads 32% and 0.999 reads 99%. The icon
    // follows the level itself, so 0.004 shows a sound wave beside 0%. Its steps begin exactly at
    // 0.33 and 0.66.
    const Case cases[] = {
        {HUDType::volume(0), "speaker.slash.fill", "0%"},
        {HUDType::volume(0.004), "speaker.wave.1.fill", "0%"},
        {HUDType::volume(0.329), "speaker.wave.1.fill", "32%"},
        {HUDType::volume(0.33), "speaker.wave.2.fill", "33%"},
        {HUDType::volume(0.659), "speaker.wave.2.fill", "65%"},
        {HUDType::volume(0.66), "speaker.wave.3.fill", "66%"},
        {HUDType::volume(0.999), "speaker.wave.3.fill", "99%"},
        {HUDType::volume(1), "speaker.wave.3.fill", "100%"},
        {HUDType::brightness(0), "sun.max.fill", "0%"},
        {HUDType::brightness(0.57), "sun.max.fill", "57%"}, // 0.57 × 100 lies a hair below 57
        {HUDType::volume(0.9999), "speaker.wave.3.fill", "99%"},
        // Outside 0…1 the level is limited; a level that is not a number counts as 0.
        {HUDType::volume(1.7), "speaker.wave.3.fill", "100%"},
        {HUDType::volume(-0.2), "speaker.slash.fill", "0%"},
        {HUDType::volume(std::numeric_limits<double>::quiet_NaN()), "speaker.slash.fill", "0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type.level);
        EXPECT_EQ(NotchHUDView::iconName(c.type), QString::fromLatin1(c.icon));
        EXPECT_EQ(NotchHUDView::percentText(c.type.level), QString::fromLatin1(c.percent));
    }
    // Every whole percent, as the volume source hands it over (single precision), reads as itself.
    for (int percent = 0; percent <= 100; ++percent)
        EXPECT_EQ(NotchHUDView::percentText(float(percent) / 100.0f), QString::number(percent) + '%');
}

TEST(NotchHUDView, BarFillNeverNarrowerThanAStub)
{
    EXPECT_EQ(NotchHUDView::fillWidth(0, 100), 4);
    // 1% of 100 would be 1, which is raised to the minimum of 4; below, a level of 3 is limited to
    // the full width.
    EXPECT_EQ(NotchHUDView::fillWidth(0.01, 100), 4);
    EXPECT_EQ(NotchHUDView::fillWidth(0.5, 100), 50);
    EXPECT_EQ(NotchHUDView::fillWidth(1, 100), 100);
    EXPECT_EQ(NotchHUDView::fillWidth(3, 100), 100);
}

// The pill's accent parts follow the theme at once; the dark background stays.
TEST(NotchHUDView, RecoloursWithTheTheme)
{
    ScopedDefaults defaults;
    QTemporaryDir dir;
    ThemeStore store(defaults, dir.filePath("theme.json"));
    NotchEnvironment env;
    env.themeStore = &store;
    NotchHUDView hud(env, HUDType::volume(1));
    hud.resize(180, NotchHUDView::kHeight);
    EXPECT_EQ(hud.height(), 24);

    // At level 1 the fill reaches across the middle of the bar. The centre is taken from the
    // image's size, since a grab can have more pixels than the widget has units.
    auto barColour = [&] {
        const QImage image = hud.grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    const QColor before = barColour();
    store.selectPalette(QStringLiteral("lava_flow"));
    const QColor after = barColour();
    // Shows that the palette really changed the pixel; the accent checks alone would pass if the
    // old colour were already that close.
    EXPECT_NE(before, after);
    const QColor accent = store.current().accent.color();
    EXPECT_NEAR(after.red(), accent.red(), 3);
    EXPECT_NEAR(after.green(), accent.green(), 3);
    EXPECT_NEAR(after.blue(), accent.blue(), 3);

    hud.setType(HUDType::volume(0));
    EXPECT_EQ(hud.type(), HUDType::volume(0));
}

} // namespace
