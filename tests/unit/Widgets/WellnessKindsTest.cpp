/*
 * Pins the registry entries of seven widget kinds: a table holds the expected values, and one loop
 * looks up each kind's gallery place and definition to compare them.
 */
#include "Widgets/WidgetRegistry.h"

#include <gtest/gtest.h>

TEST(WellnessKinds, RegisteredAtTheirGalleryPlacesWithTheirSizes)
{
    using S = WidgetSize;
    struct Case {
        const char* kind;
        // 29 is the thirtieth place; a kind inserted ahead of it would make this 30.
        int position; // from 0
        std::vector<WidgetSize> sizes;
        WidgetSize defaultSize;
        const char* name;
    };
    const Case cases[] = {
        {"daily_habits", 29, {S::small, S::wide, S::large, S::wideTall}, S::wide, "Habits"},
        {"password_generator", 31, {S::small, S::wide, S::large, S::wideTall}, S::wide, "Passwords"},
        {"task_checklist", 36, {S::small, S::wide, S::large}, S::wide, "Aufgaben"},
        {"breathing", 37, {S::small, S::wide, S::large}, S::large, "Breathing"},
        {"eye_care", 38, {S::small, S::wide, S::large}, S::wide, "Eye Care"},
        {"hydration", 39, {S::small, S::wide, S::large, S::tall}, S::large, "Hydration"},
        {"dice", 42, {S::small, S::wide, S::large}, S::large, "Dice Roller"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(WidgetRegistry::galleryPosition(QString::fromLatin1(c.kind)), c.position);
        const WidgetDefinition* d = WidgetRegistry::definition(QString::fromLatin1(c.kind));
        // Ends the whole test, not just this pass: the lines below dereference d, and the rows
        // after a missing kind go unchecked.
        ASSERT_NE(d, nullptr);
        // Order counts as well: the same sizes listed differently fail.
        EXPECT_EQ(d->metadata.allowedSizes, c.sizes);
        EXPECT_EQ(d->metadata.defaultSize, c.defaultSize);
        EXPECT_EQ(d->metadata.displayName, QString::fromUtf8(c.name));
        EXPECT_FALSE(d->metadata.hasSettings);
        EXPECT_FALSE(d->makeSettingsView);
    }
}
