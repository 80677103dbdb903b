/*
 * Runs a real SettingsPage against stores that belong to the fixture and checks that three views
 * of each setting agree: the control on the page, the service or store behind it, and what was
 * saved. Input mostly goes in through the controls, found by object name, and the results are read
 * back from the preferences or the theme file. Some tests go the other way and change a setting or
 * the login item behind the page, then expect the controls to follow. Preferences, theme file and
 * login item are set up anew for each test, so no test depends on another having run.
 */
#include "Theme/Settings/SettingsPage.h"

#include "Platform/Freedesktop/AutostartBackend.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/Core/AppSettings.h"
#include "Services/Core/AutostartService.h"
#include "Theme/Settings/ColorPickerPopover.h"
#include "Theme/Settings/ColorWell.h"
#include "Theme/Settings/SettingsCard.h"
#include "Theme/Settings/SettingsMenuPicker.h"
#include "Theme/Settings/SettingsSlider.h"
#include "Theme/Settings/SettingsTabButton.h"
#include "Theme/Settings/SettingsToggle.h"
#include "Theme/ThemeStore.h"
#include "Theme/Settings/ThemeSwatch.h"
#include "Theme/ThemedButton.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The desktop's login-item registration as the test sets it.
struct ScriptedAutostart : AutostartBackend {
    // Tests assign this directly to imitate a login item that was added or removed without going
    // through AutostartService.
    AutostartStatus current = AutostartStatus::notRegistered;
    bool refuse = false;
    AutostartStatus status() override { return current; }
    // With refuse set, the status stays as it was and the reason goes into error, which must then
    // point to a string.
    bool registerItem(QString* error) override
    {
        if (refuse) {
            *error = QStringLiteral("refused");
            return false;
        }
        current = AutostartStatus::enabled;
        return true;
    }
    // Removal succeeds whatever refuse says; only registration can be turned down.
    bool unregisterItem(QString*) override
    {
        current = AutostartStatus::notRegistered;
        return true;
    }
};

class SettingsPageTest : public ::testing::Test {
protected:
    SettingsPageTest()
    {
        // The raw pointer is taken before the move, because the service owns the backend
        // afterwards. It stays usable as long as login holds that service, so tests can go on
        // changing the backend behind it.
        auto backend = std::make_unique<ScriptedAutostart>();
        loginBackend = backend.get();
        login = std::make_unique<AutostartService>(std::move(backend));
        env.themeStore = &store;
        env.appSettings = &settings;
        env.autostartService = login.get();
        page = std::make_unique<SettingsPage>(env);
        page->resize(536, 1600);
    }

    template <class T>
    T* child(const char* name) const
    {
        // Searches all descendants by object name, so a control may sit at any depth in its card.
        // EXPECT is used because the ASSERT macros need a function returning void; a missing
        // control is reported by name and null is returned.
        T* w = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // Picks the item with this label from a picker's menu, as the user does.
    void pick(const char* pickerName, const QString& label)
    {
        // The label has to match the menu text exactly as it is currently shown, so it depends on
        // the language chosen earlier in the test.
        auto* picker = child<SettingsMenuPicker>(pickerName);
        picker->click();
        QMenu* menu = picker->menu();
        for (QAction* action : menu->actions())
            if (action->text() == label) {
                // Triggering an action from code does not close its menu as a mouse click would,
                // so the menu is hidden by hand.
                action->trigger();
                menu->hide();
                return;
            }
        ADD_FAILURE() << "no item " << label.toStdString();
    }

    // Reads the file anew on each call, so it shows what was really written and not what the store
    // holds in memory. An empty result before any edit means that no theme has been saved.
    std::optional<Theme> storedTheme() const
    {
        QFile f(store.fileURL());
        return f.open(QIODevice::ReadOnly) ? Theme::decode(f.readAll()) : std::nullopt;
    }

    // Collected in card order, so comparing the list checks the order of the cards as well as
    // their titles.
    QStringList titles(SettingsPage::Tab tab) const
    {
        QStringList out;
        for (SettingsCard* card : page->cards(tab))
            out << card->title();
        return out;
    }

    QStringList icons(SettingsPage::Tab tab) const
    {
        QStringList out;
        for (SettingsCard* card : page->cards(tab))
            out << card->icon();
        return out;
    }

    // The order of these members matters: store and settings are built from defaults, and store
    // also needs dir. Destruction runs in reverse, so the page goes before the environment,
    // services and stores it was given.
    ScopedDefaults defaults{true};
    QTemporaryDir dir;
    ThemeStore store{defaults, dir.filePath("theme.json")};
    AppSettings settings{defaults};
    ScriptedAutostart* loginBackend = nullptr;
    std::unique_ptr<AutostartService> login;
    SettingsEnvironment env;
    std::unique_ptr<SettingsPage> page;
};

TEST_F(SettingsPageTest, OpensOnGeneralAndSwitchesTabs)
{
    EXPECT_EQ(page->activeTab(), SettingsPage::general);
    EXPECT_TRUE(page->tabButton(SettingsPage::general)->isSelected());
    EXPECT_EQ(titles(SettingsPage::general),
              QStringList({"Startup", "Clock & Units", "Language", "Notch Trigger", "Performance"}));
    EXPECT_EQ(icons(SettingsPage::general),
              QStringList({"power", "clock", "character.bubble", "cursorarrow.motionlines", "gauge"}));
    EXPECT_EQ(titles(SettingsPage::appearance), QStringList({"Liquid Glass", "Theme Presets", "Custom Colors"}));
    EXPECT_EQ(icons(SettingsPage::appearance),
              QStringList({"drop.fill", "paintpalette.fill", "slider.horizontal.3"}));
    // A child widget counts as visible only while its ancestors are shown, so the page has to be
    // shown before the checks on its cards mean anything.
    page->show();
    EXPECT_TRUE(page->cards(SettingsPage::general).front()->isVisible());
    EXPECT_FALSE(page->cards(SettingsPage::appearance).front()->isVisible());

    page->tabButton(SettingsPage::appearance)->click();
    EXPECT_EQ(page->activeTab(), SettingsPage::appearance);
    EXPECT_TRUE(page->tabButton(SettingsPage::appearance)->isSelected());
    EXPECT_FALSE(page->tabButton(SettingsPage::general)->isSelected());
    EXPECT_TRUE(page->cards(SettingsPage::appearance).front()->isVisible());
    EXPECT_FALSE(page->cards(SettingsPage::general).front()->isVisible());

    page->tabButton(SettingsPage::appearance)->click(); // the active tab again: nothing changes
    EXPECT_EQ(page->activeTab(), SettingsPage::appearance);

    // A new page starts on General again.
    SettingsPage again(env);
    // The first page is still on Appearance and shares env with this one, so the active tab
    // belongs to each page and does not travel through the shared stores.
    EXPECT_EQ(again.activeTab(), SettingsPage::general);
}

TEST_F(SettingsPageTest, TheSoftwareUpdateCardGoesLastOnGeneral)
{
    // Created without a parent; the card becomes its parent, as the last check shows, and Qt then
    // deletes it along with the card.
    auto* content = new QLabel(QStringLiteral("update"));
    SettingsCard* card = page->setSoftwareUpdateContent(content);
    EXPECT_EQ(page->cards(SettingsPage::general).size(), 6);
    EXPECT_EQ(page->cards(SettingsPage::general).back(), card);
    EXPECT_EQ(card->title(), "Software Update");
    EXPECT_EQ(card->icon(), "arrow.down.asymmetric.and.arrow.up.asymmetric");
    EXPECT_EQ(content->parentWidget(), card);
}

TEST_F(SettingsPageTest, GeneralControlsWriteTheirPreferencesAtOnce)
{
    // The same store that settings was built on, so reading a key here checks the saved value and
    // not just the getter.
    UserDefaults& stored = defaults;

    pick("languagePicker", QStringLiteral("Deutsch"));
    EXPECT_EQ(settings.language(), AppLanguage::german);
    EXPECT_EQ(stored.stringForKey(AppSettings::kLanguageKey), "de");
    // The page follows at once; the language names stay as they are.
    EXPECT_EQ(titles(SettingsPage::general),
              QStringList({"Systemstart", "Uhr & Einheiten", "Sprache", "Notch-Auslöser", "Leistung"}));
    EXPECT_EQ(page->tabButton(SettingsPage::general)->text(), "Allgemein");
    EXPECT_EQ(page->tabButton(SettingsPage::appearance)->text(), "Aussehen");
    EXPECT_EQ(child<SettingsMenuPicker>("languagePicker")->currentText(), "Deutsch");
    EXPECT_EQ(child<SettingsMenuPicker>("hoverDelayPicker")->items().front(), "Sofort (0s)");
    EXPECT_EQ(child<SettingsToggle>("clock24hToggle")->text(), "24-Stunden-Format verwenden");

    pick("refreshRatePicker", QStringLiteral("Power Saver · 5 s"));
    EXPECT_EQ(settings.refreshRate(), RefreshRate::saver);
    EXPECT_EQ(stored.stringForKey(AppSettings::kRefreshRateKey), "saver");

    // The language was switched above, so this entry has to be picked by its German label. What
    // gets saved is the number of seconds, not the text: 0.0 here and 1.5 below.
    pick("hoverDelayPicker", QStringLiteral("Sofort (0s)"));
    EXPECT_EQ(stored.doubleForKey(AppSettings::kHoverDelayKey), 0.0);
    pick("hoverDelayPicker", QStringLiteral("1.5s"));
    EXPECT_EQ(stored.doubleForKey(AppSettings::kHoverDelayKey), 1.5);

    struct Toggle {
        const char* name;
        const char* key;
    };
    // Each box is compared with its own starting state, so the loop holds whichever way a
    // preference defaults: one that starts ticked must save false, one that starts unticked must
    // save true.
    for (const Toggle& t : {Toggle{"clock24hToggle", AppSettings::kClock24hKey},
                            Toggle{"showSecondsToggle", AppSettings::kShowSecondsKey},
                            Toggle{"celsiusToggle", AppSettings::kCelsiusKey}}) {
        SCOPED_TRACE(t.name);
        auto* toggle = child<SettingsToggle>(t.name);
        const bool before = toggle->isChecked();
        toggle->click();
        EXPECT_EQ(stored.boolForKey(QString::fromLatin1(t.key)), !before);
        EXPECT_EQ(toggle->isChecked(), !before);
    }
}

TEST_F(SettingsPageTest, HoverDelayOutsideTheMenuSelectsNothing)
{
    // 0.75 is a valid setting without a menu entry, so the picker reports index -1 instead of
    // showing a nearby delay. Going back to 1.0 selects an entry again.
    settings.setHoverDelay(0.75);
    EXPECT_EQ(child<SettingsMenuPicker>("hoverDelayPicker")->currentIndex(), -1);
    settings.setHoverDelay(1.0);
    EXPECT_EQ(child<SettingsMenuPicker>("hoverDelayPicker")->currentText(), "1.0s");
}

TEST_F(SettingsPageTest, StartupBoxShowsWhatTheSystemReports)
{
    auto* box = child<SettingsToggle>("launchAtLoginToggle");
    EXPECT_FALSE(box->isChecked());
    box->click();
    EXPECT_TRUE(login->isEnabled());
    EXPECT_TRUE(box->isChecked());

    // Removed outside the program while the page was closed: showing the page reads it again.
    page->hide();
    // Changes the backend behind the service's back. It sends no signal, so the change is noticed
    // only when the status is asked for again.
    loginBackend->current = AutostartStatus::notRegistered;
    page->show();
    EXPECT_FALSE(login->isEnabled());
    EXPECT_FALSE(box->isChecked());

    // A refusal leaves the box unticked.
    loginBackend->refuse = true;
    // The box is unticked, so this click asks for registration. The backend refuses and still
    // reports notRegistered, and the box must show that status rather than the click.
    box->click();
    EXPECT_FALSE(box->isChecked());
}

TEST_F(SettingsPageTest, PresetSwatchAndResetWriteTheThemeFile)
{
    auto* tokyo = child<ThemeSwatch>("swatch.tokyo_drift");
    auto* midnight = child<ThemeSwatch>("swatch.midnight");
    EXPECT_TRUE(midnight->isSelected());
    tokyo->click();
    EXPECT_EQ(store.current().id, "tokyo_drift");
    // Stops the test if nothing was saved, since the next line dereferences the result.
    ASSERT_TRUE(storedTheme());
    EXPECT_EQ(storedTheme()->id, "tokyo_drift");
    EXPECT_TRUE(tokyo->isSelected());
    EXPECT_FALSE(midnight->isSelected());

    child<ThemedButton>("resetThemeButton")->click();
    // Reset saves the midnight preset into the file; it does not delete the file.
    EXPECT_EQ(storedTheme()->id, "midnight");
    EXPECT_TRUE(midnight->isSelected());
}

TEST_F(SettingsPageTest, ColourEditMakesACustomThemeWithTheOtherRolesKept)
{
    const Theme before = store.current();
    auto* panel = page->findChild<ColorPickerPopover*>();
    ASSERT_NE(panel, nullptr);
    child<ColorWell>("colorWell.surface")->click();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(store.current(), before); // opening the panel picks nothing
    // Opening the panel must not write either: there is still no theme file.
    EXPECT_FALSE(storedTheme());

    const QColor picked = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f);
    panel->setCurrentColor(picked);
    const QColor reported = panel->currentColor(); // the panel keeps 8 bits per channel
    const std::optional<Theme> saved = storedTheme();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id, "custom");
    EXPECT_EQ(saved->name, "Custom");
    EXPECT_EQ(saved->surface, ThemeColor::fromColor(reported));
    // Half opacity has no exact 8-bit value: the nearest are 127/255, about 0.498, and 128/255,
    // about 0.502. Both lie within the tolerance.
    EXPECT_NEAR(saved->surface.opacity, 0.5, 0.01);
    for (ThemeRole role : Theme::kRoles)
        if (role != ThemeRole::surface) {
            EXPECT_EQ(saved->role(role), before.role(role)) << Theme::roleKey(role).toStdString();
        }
    // The edited theme has the id "custom", which belongs to no preset, so every swatch must lose
    // its selection.
    for (ThemeSwatch* swatch : page->findChildren<ThemeSwatch*>())
        EXPECT_FALSE(swatch->isSelected());

    // After another well opened the panel, its colours go to that role only.
    child<ColorWell>("colorWell.accent")->click();
    // All wells share this one panel, so a new colour must reach the role of the well clicked
    // last. Surface has to keep the colour picked earlier.
    panel->setCurrentColor(QColor(Qt::red));
    EXPECT_EQ(store.current().accent, ThemeColor::fromColor(QColor(Qt::red)));
    EXPECT_EQ(store.current().surface, ThemeColor::fromColor(reported));
    panel->hide();
}

TEST_F(SettingsPageTest, GlassSliderRunsFromZeroToOneHundredPercent)
{
    page->setActiveTab(SettingsPage::appearance);
    page->show();
    auto* slider = child<SettingsSlider>("glassSlider");
    auto* percent = child<QLabel>("glassPercent");
    EXPECT_EQ(percent->text(), "55%");
    // Sends a full click straight to the slider, with x in the slider's own coordinates. The
    // release names the left button but lists none as still held, as Qt does for a real one.
    auto press = [slider](double x) {
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(x, 10), slider->mapToGlobal(QPointF(x, 10)), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(x, 10), slider->mapToGlobal(QPointF(x, 10)),
                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &up);
    };
    press(0);
    EXPECT_EQ(store.glassStrength(), 0.0);
    EXPECT_EQ(defaults.defaults().doubleForKey(ThemeStore::kGlassStrengthKey), 0.0);
    EXPECT_EQ(percent->text(), "0%");
    // This lies one pixel past the last column, which is at width() - 1, and must give exactly
    // 1.0, not slightly more or less.
    press(slider->width());
    EXPECT_EQ(store.glassStrength(), 1.0);
    EXPECT_EQ(defaults.defaults().doubleForKey(ThemeStore::kGlassStrengthKey), 1.0);
    EXPECT_EQ(percent->text(), "100%");

    store.setGlassStrength(0.57);
    // The percentage is truncated, not rounded: 0.57 * 100 comes out just below 57 in floating
    // point, so 56 is shown.
    EXPECT_EQ(percent->text(), "56%");
}

} // namespace

// With autoFillBackground on, Qt paints a widget's background before its paintEvent runs. The
// search covers descendants at every depth, so a control nested inside a card is checked too.
TEST_F(SettingsPageTest, NothingOnThePageFillsItsBackgroundOverTheGlass)
{
    // The page draws its cards itself; a filled background would cover the glass (as a black
    // hole without a compositor).
    for (QWidget* w : page->findChildren<QWidget*>())
        EXPECT_FALSE(w->autoFillBackground()) << w->metaObject()->className() << " " << w->objectName().toStdString();
}
