/*
 * Drives the four-step introduction through its two buttons and checks the texts, the highlighted
 * dot, and when completion is recorded. Clicks go to the view, and the result is read back from
 * the view model and from the stored defaults. Going back must leave both untouched. The last test
 * switches the language while a step is on show.
 */
#include "Notch/NotchOnboardingView.h"

#include "Notch/NotchViewModel.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/Core/AppSettings.h"
#include "Theme/ThemeStore.h"
#include "Theme/ThemedButton.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Member order matters: makeEnv() hands the view pointers to the view model, theme store and
// settings, so the view comes last, built after them and destroyed before them.
class NotchOnboardingViewTest : public ::testing::Test {
protected:
    NotchEnvironment makeEnv()
    {
        NotchEnvironment e;
        e.viewModel = &viewModel;
        e.themeStore = &store;
        e.appSettings = &settings;
        return e;
    }

    QString left() const { return view.leftButton()->text(); }
    QString right() const { return view.rightButton()->text(); }
    // Reads the defaults directly, so it tells whether the completion was saved and not merely
    // held by the view model.
    bool stored() { return defaults.defaults().boolForKey(NotchViewModel::kOnboardingKey); }

    ScopedDefaults defaults{true};
    QTemporaryDir dir;
    NotchViewModel viewModel{defaults};
    ThemeStore store{defaults, dir.filePath("theme.json")};
    AppSettings settings{defaults};
    NotchOnboardingView view{makeEnv()};
};

TEST_F(NotchOnboardingViewTest, NextWalksTheStepsAndGetStartedCompletes)
{
    const QStringList titles{"Welcome to Ridgelark!", "Customize Your Grid", "Pages & Navigation",
                             "Settings & Custom Themes"};
    const QStringList lefts{"Skip", "Back", "Back", "Back"};
    const QStringList rights{"Next", "Next", "Next", "Get Started"};
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(view.currentStep(), step);
        EXPECT_EQ(view.highlightedDot(), step);
        EXPECT_EQ(view.titleLabel()->text(), titles[step]);
        EXPECT_EQ(left(), lefts[step]);
        EXPECT_EQ(right(), rights[step]);
        EXPECT_FALSE(viewModel.onboardingCompleted());
        // Clicked after the checks, so completion is still false on all four steps; the fourth
        // click is the one on "Get Started".
        view.rightButton()->click();
    }
    EXPECT_TRUE(viewModel.onboardingCompleted());
    EXPECT_TRUE(stored());
}

TEST_F(NotchOnboardingViewTest, SkipOnTheFirstStepCompletesAtOnce)
{
    int completions = 0;
    QObject::connect(&view, &NotchOnboardingView::completed, [&] { ++completions; });
    view.leftButton()->click();
    // Skipping ends the introduction without moving on to another step.
    EXPECT_EQ(view.currentStep(), 0);
    EXPECT_TRUE(viewModel.onboardingCompleted());
    EXPECT_TRUE(stored());
    EXPECT_EQ(completions, 1);
}

TEST_F(NotchOnboardingViewTest, BackReturnsToTheFirstStepWhereSkipIsOfferedAgain)
{
    view.rightButton()->click();
    EXPECT_EQ(left(), "Back");
    view.leftButton()->click();
    EXPECT_EQ(view.currentStep(), 0);
    EXPECT_EQ(left(), "Skip");
    EXPECT_FALSE(viewModel.onboardingCompleted());
    EXPECT_FALSE(stored());
}

TEST_F(NotchOnboardingViewTest, FollowsTheLanguageWhileShown)
{
    // Moves to the second step, which is why the description is looked up at steps()[1] below.
    view.rightButton()->click();
    settings.setLanguage(AppLanguage::german);
    EXPECT_EQ(view.titleLabel()->text(), "Raster anpassen");
    EXPECT_EQ(left(), "Zurück");
    EXPECT_EQ(right(), "Weiter");
    EXPECT_EQ(view.descriptionLabel()->text(),
              *AppSettings::translation(NotchOnboardingView::steps()[1].description, AppLanguage::german));
    // Going back to English works only if the view keeps the source text and doesn't translate
    // what it currently shows.
    settings.setLanguage(AppLanguage::english);
    EXPECT_EQ(view.titleLabel()->text(), "Customize Your Grid");
}

} // namespace
