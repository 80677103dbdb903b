/*
 * Pins down three things the widget grid builds on: the table of sizes, equality of widget
 * metadata, and the registry that maps a kind to its definition. The registry is reached through
 * static calls, so the tests that need definitions register the fixed kinds first and then read
 * them back. Gallery order is the common yardstick: the position of a kind decides both the order
 * of the listing and whether the kind may be registered.
 */
#include "Widgets/Grid/WidgetRegistry.h"

#include "Platform/Core/Log.h"
#include "support/Fakes.h"
#include "support/ManualWallClock.h"
#include "support/SettingsWidgetFakes.h"
#include "support/ToolFakes.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(WidgetSize, CasesSpansTitlesAndStrictNames)
{
    const struct {
        WidgetSize size;
        const char* raw;
        int cols, rows;
        const char* title;
    } cases[] = {
        {WidgetSize::small, "small", 1, 1, "Small (1×1)"},   {WidgetSize::tall, "tall", 1, 2, "Tall (1×2)"},
        {WidgetSize::wide, "wide", 2, 1, "Wide (2×1)"},      {WidgetSize::large, "large", 2, 2, "Large (2×2)"},
        {WidgetSize::banner, "banner", 3, 1, "Banner (3×1)"}, {WidgetSize::wideTall, "wideTall", 3, 2, "Big (3×2)"},
        {WidgetSize::huge, "huge", 3, 3, "Huge (3×3)"},
    };
    // Has to hold before the loop, which reads allWidgetSizes() by the index of the case; a size
    // added without a row here stops the test at this line.
    ASSERT_EQ(allWidgetSizes().size(), std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        EXPECT_EQ(allWidgetSizes()[k], c.size);
        EXPECT_EQ(toString(c.size), QLatin1String(c.raw));
        EXPECT_EQ(colSpan(c.size), c.cols);
        EXPECT_EQ(rowSpan(c.size), c.rows);
        // The titles contain ×, which takes two bytes in UTF-8, so they can't go through
        // QLatin1String as the plain ASCII names do.
        EXPECT_EQ(menuTitle(c.size), QString::fromUtf8(c.title));
        EXPECT_EQ(fromString<WidgetSize>(QLatin1String(c.raw)), c.size);
        // Titles are for display and don't parse back: "wide" gives a size, "Wide (2×1)" gives
        // none.
        EXPECT_FALSE(fromString<WidgetSize>(menuTitle(c.size)));
    }
    // Differs from "wideTall" only in one capital, so matching has to be case-sensitive.
    EXPECT_FALSE(fromString<WidgetSize>(QStringLiteral("widetall")));
    EXPECT_FALSE(fromString<WidgetSize>(QStringLiteral("Wide")));
}

TEST(WidgetMetadata, RefreshCadenceTakesPartInEquality)
{
    WidgetMetadata a{QStringLiteral("sunmoon"), QStringLiteral("Sun & Moon"), QStringLiteral("sun.and.horizon.fill"),
                     {WidgetSize::wide, WidgetSize::large}, WidgetSize::large, RefreshCadence::every(30),
                     {WidgetPermission::weather}, false};
    // Starting from a full copy leaves the cadence as the only field that can make the two differ.
    WidgetMetadata b = a;
    EXPECT_EQ(a, b);
    b.refresh = RefreshCadence::never();
    EXPECT_NE(a, b);
    // Both now repeat, at 1 and 2, so equality has to compare the interval and not just whether
    // there is one.
    a.refresh = RefreshCadence::every(1);
    b.refresh = RefreshCadence::every(2);
    EXPECT_NE(a, b);
    b.refresh = RefreshCadence::every(1);
    EXPECT_EQ(a, b);
}

TEST(WidgetRegistry, GalleryHoldsTheFortyFiveKindsInOrder)
{
    const auto& kinds = WidgetRegistry::galleryKinds();
    ASSERT_EQ(kinds.size(), 45u);
    EXPECT_EQ(kinds.front(), QStringLiteral("clock"));
    EXPECT_EQ(kinds[4], QStringLiteral("weather"));
    EXPECT_EQ(kinds[41], QStringLiteral("sound_meter"));
    EXPECT_EQ(kinds.back(), QStringLiteral("github"));
    // Positions count from 0: "dice" follows "sound_meter" at 41, and the last of the 45 is at 44.
    // An unknown or differently cased name gives -1.
    EXPECT_EQ(WidgetRegistry::galleryPosition(QStringLiteral("dice")), 42);
    EXPECT_EQ(WidgetRegistry::galleryPosition(QStringLiteral("Dice")), -1);
}

TEST(WidgetRegistry, ListsBuiltKindsInGalleryOrderAndLooksThemUpExactly)
{
    SettingsWidgetFakes::registerFixedKinds();
    const auto list = WidgetRegistry::definitions();
    // Starting at -1 lets position 0 pass but fails a kind outside the gallery, whose position is
    // -1. The strict comparison also fails a kind listed twice.
    int last = -1;
    for (const WidgetDefinition& d : list) {
        const int position = WidgetRegistry::galleryPosition(d.metadata.kind);
        EXPECT_GT(position, last) << d.metadata.kind.toStdString();
        last = position;
        EXPECT_EQ(WidgetRegistry::definition(d.metadata.kind)->metadata, d.metadata);
    }
    for (const WidgetDefinition& fixed : SettingsWidgetFakes::fixedKindDefinitions()) {
        const WidgetDefinition* found = WidgetRegistry::definition(fixed.metadata.kind);
        ASSERT_NE(found, nullptr) << fixed.metadata.kind.toStdString();
        EXPECT_EQ(found->metadata, fixed.metadata);
        const auto& allowed = found->metadata.allowedSizes;
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), found->metadata.defaultSize), allowed.end());
    }
    EXPECT_EQ(WidgetRegistry::definition(QStringLiteral("Weather")), nullptr);
    EXPECT_EQ(WidgetRegistry::definition(QStringLiteral("Clock")), nullptr);
    EXPECT_EQ(WidgetRegistry::definition(QString()), nullptr);
    // Every built kind's view can be made without an instance, as the gallery does.
    ManualScheduler scheduler;
    ManualWallClock clock;
    FixedRandom random;
    // Holds plain pointers to the locals above, which therefore have to outlive every view made
    // from it.
    TileContext env;
    env.scheduler = &scheduler;
    env.clock = &clock;
    env.random = &random;
    for (const WidgetDefinition& d : list) {
        // A new parent for each definition, so a view made as its child is deleted at the end of
        // the pass, while the scheduler and clock still exist.
        QWidget parent;
        QWidget* view = d.makeView(env, d.metadata.defaultSize, std::nullopt, &parent);
        EXPECT_NE(view, nullptr) << d.metadata.kind.toStdString();
    }
}

TEST(WidgetRegistry, RefusesKindsOutsideTheGalleryDuplicatesAndBadDefaults)
{
    SettingsWidgetFakes::registerFixedKinds();
    // A copy of a registered definition; each step below changes just the fields that its rule
    // looks at.
    WidgetDefinition d = SettingsWidgetFakes::fixedKindDefinitions().front();

    LogCapture cap;
    d.metadata.kind = QStringLiteral("sparkles");
    EXPECT_FALSE(WidgetRegistry::registerDefinition(d));
    EXPECT_TRUE(cap.contains(QStringLiteral("Widget kind \"sparkles\" not registered: it is not a gallery kind"),
                             QStringLiteral("Widgets")));
    EXPECT_EQ(WidgetRegistry::definition(QStringLiteral("sparkles")), nullptr);

    // A gallery kind that is already registered, so the refusal comes from the duplicate. The
    // changed display name shows whether the first definition was kept.
    d.metadata.kind = QStringLiteral("weather");
    d.metadata.displayName = QStringLiteral("Second weather");
    EXPECT_FALSE(WidgetRegistry::registerDefinition(d));
    EXPECT_NE(WidgetRegistry::definition(QStringLiteral("weather"))->metadata.displayName, QStringLiteral("Second weather"));

    // Breaks the rule on sizes: the default, huge, is not among the allowed sizes, which hold only
    // small.
    d.metadata.kind = QStringLiteral("dice");
    d.metadata.allowedSizes = {WidgetSize::small};
    d.metadata.defaultSize = WidgetSize::huge;
    // Whether "dice" is registered already is left open, so the check compares the state before
    // and after the refused call.
    const bool diceWasBuilt = WidgetRegistry::definition(QStringLiteral("dice")) != nullptr;
    EXPECT_FALSE(WidgetRegistry::registerDefinition(d));
    EXPECT_EQ(WidgetRegistry::definition(QStringLiteral("dice")) != nullptr, diceWasBuilt);
}
