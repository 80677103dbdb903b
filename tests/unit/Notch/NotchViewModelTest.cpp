/*
 * Checks the view model's starting values and then, with a second one built from the same file on
 * disk, which of the changed values survive.
 */
#include "Notch/NotchViewModel.h"
#include "Platform/Files/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

TEST(NotchViewModel, StartsFreshAndKeepsOnlyOnboardingAcrossLaunches)
{
    ScopedDefaults scoped(/*onDisk=*/true);
    {
        NotchViewModel vm(scoped);
        EXPECT_FALSE(vm.isExpanded());
        EXPECT_FALSE(vm.isPinned());
        EXPECT_EQ(vm.currentPage(), 0);
        EXPECT_EQ(vm.geometry(), NotchGeometry(false, 200, 32));
        EXPECT_FALSE(vm.flippedWidgetID().has_value());
        EXPECT_FALSE(vm.hudType().has_value());
        EXPECT_FALSE(vm.onboardingCompleted());
        int published = 0;
        QObject::connect(&vm, &NotchViewModel::onboardingCompletedChanged, [&] {
            // The value is stored before observers hear of it.
            EXPECT_TRUE(vm.onboardingCompleted());
            ++published;
        });
        vm.setOnboardingCompleted(true);
        // Changed as well, so that the unpinned state of the next view model proves that pinning
        // isn't stored.
        vm.setPinned(true);
        EXPECT_EQ(published, 1);
    }
    UserDefaults reread(scoped.path());
    // The key is spelled out: renaming it would lose the completion that users have already
    // stored.
    EXPECT_EQ(reread.object("ridgelark.onboardingCompleted"), QVariant(true));
    NotchViewModel next(reread);
    EXPECT_TRUE(next.onboardingCompleted());
    EXPECT_FALSE(next.isPinned());
}

