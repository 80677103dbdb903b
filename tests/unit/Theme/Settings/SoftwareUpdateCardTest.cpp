/*
 * Checks the software update card at two levels. Tables first test its static functions, which
 * turn a phase into a row and a progress value into text and bar width. Then a fixture puts the
 * real card on a shown settings page over a service that asks a local server. A check runs from a
 * button click through an HTTP answer to the service's phase and on to the card, whose widgets are
 * looked up by name. Steps inside a test build on each other, because phase, settings and language
 * carry over.
 */
#include "Theme/Settings/SoftwareUpdateCard.h"

#include "Platform/Files/UserDefaults.h"
#include "Services/Core/AppSettings.h"
#include "Services/Core/LocalizedTexts.h"
#include "Theme/Settings/SettingsCard.h"
#include "Theme/Settings/SettingsToggle.h"
#include "Theme/Settings/SettingsPage.h"
#include "Theme/ThemeStore.h"
#include "Theme/ThemedButton.h"
#include "Theme/ThemedLabel.h"
#include "support/LocalHttpServer.h"
#include "support/ManualWallClock.h"
#include "support/TestEnvironment.h"
#include "support/TestWebClient.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Phase = UpdateService::Phase;
using Row = SoftwareUpdateCard::Row;

// The row alone does not settle the button: readyToInstall and installing share the installing
// row, yet the check is enabled in the first and disabled in the second.
TEST(SoftwareUpdateCardTest, EachStateHasItsRowAndButton)
{
    struct Case {
        Phase phase;
        Row row;
        bool checkEnabled;
    };
    const Case cases[] = {
        {Phase::idle, Row::none, true},           {Phase::checking, Row::checking, true},
        {Phase::available, Row::offer, true},     {Phase::upToDate, Row::upToDate, true},
        {Phase::downloading, Row::progress, false}, {Phase::readyToInstall, Row::installing, true},
        {Phase::installing, Row::installing, false}, {Phase::error, Row::error, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SoftwareUpdateCard::rowFor(c.phase), c.row) << int(c.phase);
        EXPECT_EQ(SoftwareUpdateCard::checkEnabled(c.phase), c.checkEnabled) << int(c.phase);
    }
}

// Percent text cuts off and does not round, so 0.999 gives "99%" and "100%" waits for a progress
// of 1. NaN has no whole part and must read as "0%".
TEST(SoftwareUpdateCardTest, PercentIsTheWholePartAndTheBarKeepsAStub)
{
    const std::pair<double, const char*> percents[] = {
        {0, "0%"}, {0.004, "0%"}, {0.5, "50%"}, {0.999, "99%"}, {1, "100%"}, {std::nan(""), "0%"}};
    for (const auto& [progress, text] : percents)
        EXPECT_EQ(SoftwareUpdateCard::percentText(progress), QString::fromLatin1(text)) << progress;
    // The fill is width times progress with a floor of 4: 200 * 0.01 would be 2 and is raised to
    // 4, while 300 * 0.999 stays 299.7 and is not rounded to a whole pixel.
    const std::tuple<double, double, double> bars[] = {
        {200, 0, 4}, {200, 0.01, 4}, {200, 0.5, 100}, {200, 1, 200}, {300, 0.999, 299.7}};
    for (const auto& [width, progress, fill] : bars)
        EXPECT_DOUBLE_EQ(SoftwareUpdateCard::barFill(width, progress), fill) << width << " " << progress;
}

// The card on the settings page over a service that asks a local server.
struct CardFixture {
    // Declaration order matters: members are built from top to bottom and destroyed in reverse.
    // The defaults and the folder come before the objects made from them, and the page comes after
    // the service, so it is gone before the service it was given.
    ScopedDefaults defaults;
    QTemporaryDir dir;
    ThemeStore theme{defaults, dir.filePath("theme.json")};
    AppSettings settings{defaults};
    LocalHttpServer server;
    ManualWallClock clock;
    WebClient web{testWebOptions()};
    FileSteps files{dir.path()};
    std::unique_ptr<UpdateService> service;
    std::unique_ptr<SettingsPage> page;
    // Not owned: the page owns the card, so this pointer is valid as long as the page lives.
    SoftwareUpdateCard* card = nullptr;

    // `withAddress`: the settings name the local server as the update address (the build has none).
    explicit CardFixture(bool withAddress = true)
    {
        if (withAddress)
            server.useFor(UpdateService::kEndpointService, defaults);
        UpdateService::Config config;
        // Offers are measured against this version, so the tags v1.5.0 and 2.0 used below count as
        // newer.
        config.version = QStringLiteral("1.4.0");
        service = std::make_unique<UpdateService>(defaults, clock, web, nullptr, nullptr, files, config);
        page = std::make_unique<SettingsPage>(
            SettingsEnvironment{&theme, &settings, nullptr, service.get()});
        page->resize(460, 900);
        // A child widget's isVisible() is true only while its ancestors are shown too, so without
        // this the visibility checks would read false whatever the card does.
        page->show();
        card = page->findChild<SoftwareUpdateCard*>();
    }
    // Finds a widget by type and object name at any depth below the card. A wrong name or type
    // gives null, so these names must stay in step with the ones the card sets.
    template <typename T>
    T* find(const char* name) const
    {
        return card->findChild<T*>(QString::fromLatin1(name));
    }
    // Sets the answer, clicks the card's own button and waits for the outcome. A failed ASSERT
    // leaves just this function, so the calling test still runs on to its own checks.
    void checkWith(int status, const QByteArray& body)
    {
        server.setAnswer("/api/update", {status, body});
        // Taken before the click, so that requests of earlier checks do not end the wait: on a
        // second call with one request already counted, the count has to reach 2.
        const int before = server.requestCount("/api/update");
        find<ThemedButton>("updateCheckNow")->click();
        ASSERT_TRUE(waitUntil([&] {
            // Both halves are needed. The phase alone may still be that of the previous check, and
            // the count can rise while the answer is still on its way to the service.
            return server.requestCount("/api/update") > before && service->state().phase != Phase::checking;
        }));
    }
};

TEST(SoftwareUpdateCardTest, FollowsTheServiceOnTheSettingsPage)
{
    CardFixture f;
    ASSERT_TRUE(f.card);
    EXPECT_EQ(f.page->cards(SettingsPage::general).back()->title(), QStringLiteral("Software Update"));
    EXPECT_EQ(f.find<ThemedLabel>("updateCurrentVersion")->text(), QStringLiteral("Current Version: 1.4.0"));
    EXPECT_FALSE(f.find<ThemedLabel>("updateLastChecked")->isVisible()); // never checked: one line
    EXPECT_EQ(f.card->shownRow(), Row::none);
    EXPECT_TRUE(f.find<ThemedButton>("updateCheckNow")->isEnabled());
    EXPECT_TRUE(f.find<SettingsToggle>("updateAutoCheck")->isChecked());

    // The box writes the setting through the service.
    f.find<SettingsToggle>("updateAutoCheck")->click();
    EXPECT_FALSE(f.service->autoCheckEnabled());
    // Turning the box off stores an explicit false.
    EXPECT_EQ(f.defaults.defaults().object(UpdateService::kAutoCheckKey), QVariant(false));

    // An error shows the service's text as it is.
    f.checkWith(503, {});
    EXPECT_EQ(f.card->shownRow(), Row::error);
    EXPECT_EQ(f.find<ThemedLabel>("updateErrorMessage")->text(), QStringLiteral("GitHub API returned 503"));
    // The failed check does not count as a last check: the line stays hidden here and appears
    // after the 200 answer below.
    EXPECT_FALSE(f.find<ThemedLabel>("updateLastChecked")->isVisible());

    // An offer: the version in the title, the notes as plain text.
    f.checkWith(200, R"({"tag_name":"v1.5.0","body":"<b>Bold</b> & new"})");
    EXPECT_EQ(f.card->shownRow(), Row::offer);
    // The tag's leading "v" is dropped for display: "v1.5.0" becomes 1.5.0.
    EXPECT_EQ(f.find<ThemedLabel>("updateOfferTitle")->text(), QStringLiteral("New version 1.5.0 is available!"));
    auto* notes = f.find<QPlainTextEdit>("updateNotes");
    EXPECT_TRUE(notes->isVisible());
    EXPECT_TRUE(notes->isReadOnly());
    // Had the notes been read as HTML, the tags would be missing from the plain text, so the exact
    // match shows they were not interpreted.
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("<b>Bold</b> & new"));
    EXPECT_TRUE(f.find<ThemedLabel>("updateLastChecked")->isVisible());
    EXPECT_TRUE(f.find<ThemedLabel>("updateLastChecked")->text().startsWith(QStringLiteral("Last checked: ")));

    // A release without a tag is never newer.
    f.settings.setLanguage(AppLanguage::german);
    f.checkWith(200, R"({"body":""})");
    EXPECT_EQ(f.card->shownRow(), Row::upToDate);
    // The other direction from the click above: a change made in the service has to reach the
    // toggle.
    f.service->setAutoCheckEnabled(true);
    EXPECT_TRUE(f.find<SettingsToggle>("updateAutoCheck")->isChecked());
    EXPECT_EQ(f.find<ThemedButton>("updateCheckNow")->text(), QStringLiteral("Jetzt prüfen"));
}

// A copy without an update address (none built in, none in the settings) checks nothing, at the
// panel's first show or when asked, shows no error, and says where its updates come from instead
// of offering a check.
TEST(SoftwareUpdateCardTest, WithoutAnUpdateAddressItSaysWhereUpdatesComeFrom)
{
    CardFixture f(false);
    f.service->autoCheckIfNeeded(); // as the panel's first show does
    f.service->checkForUpdates();   // as the tray's command does
    // Lets queued work run before the checks that nothing happened; the second pass takes up
    // events posted during the first.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.service->state().phase, Phase::idle);
    EXPECT_EQ(f.server.requestCount("/api/update"), 0);
    // The phase is idle, for which rowFor gives Row::none, so the shown row depends on the missing
    // address as well as on the phase.
    EXPECT_EQ(f.card->shownRow(), Row::updatedByInstaller);
    auto* notice = f.find<ThemedLabel>("updateFromInstaller");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("Updates come from where Ridgelark was installed."));
    EXPECT_FALSE(f.find<ThemedLabel>("updateErrorMessage")->isVisible());
    EXPECT_FALSE(f.find<ThemedButton>("updateCheckNow")->isVisible());
    EXPECT_FALSE(f.find<SettingsToggle>("updateAutoCheck")->isVisible());
    EXPECT_EQ(f.find<ThemedLabel>("updateCurrentVersion")->text(), QStringLiteral("Current Version: 1.4.0"));
    f.settings.setLanguage(AppLanguage::german);
    // The same label object is read after the language switch, so the card has to update its text
    // in place.
    EXPECT_EQ(notice->text(), QStringLiteral("Updates kommen von dort, wo Ridgelark installiert wurde."));

    // An address in the settings brings the check back.
    f.server.useFor(UpdateService::kEndpointService, f.defaults);
    // The address was set after the service and card were built, and both must take it up without
    // being made anew. A 404 ends as up to date, unlike the 503 above, which is an error.
    f.checkWith(404, {});
    EXPECT_EQ(f.card->shownRow(), Row::upToDate);
    EXPECT_TRUE(f.find<ThemedButton>("updateCheckNow")->isVisible());
    EXPECT_TRUE(f.find<SettingsToggle>("updateAutoCheck")->isVisible());
}

TEST(SoftwareUpdateCardTest, OfferWithoutNotesStaysEnglishInEveryLanguage)
{
    CardFixture f;
    // Empty notes hide the notes field but not the offer. A tag without "v" is used as it stands.
    f.checkWith(200, R"({"tag_name":"2.0","body":""})");
    EXPECT_FALSE(f.find<QPlainTextEdit>("updateNotes")->isVisible());
    f.settings.setLanguage(AppLanguage::german);
    EXPECT_EQ(f.find<ThemedLabel>("updateOfferTitle")->text(), QStringLiteral("New version 2.0 is available!"));
}

} // namespace
