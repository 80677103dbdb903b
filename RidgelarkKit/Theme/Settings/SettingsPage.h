#pragma once
// The settings page inside the expanded panel: the live theme preview, a bar of two tabs
// (General and Appearance) and a scrolling column of cards. Every control writes its preference
// at once into AppSettings, AutostartService or ThemeStore; the page keeps nothing but the tab
// it shows, and always opens on the General tab. Each time it is shown it reads the login-item
// status again. Every text goes through AppSettings::localized() and follows a language change.
#include <QList>

#include <QList>
#include <QWidget>

class AppSettings;
class LocalizedTexts;
class AutostartService;
class ThemeStore;
class UpdateService;
class ThemedLabel;
class QVBoxLayout;
class QScrollArea;
class SettingsCard;
class SettingsTabButton;
class SpringAnimator;
class ColorPickerPopover;
class AppearanceSettings;
class ScreenSource;
class KeyboardFocus;

// The stores the settings page writes to; a null pointer leaves its controls without effect.
struct SettingsEnvironment {
    ThemeStore* themeStore = nullptr;
    AppSettings* appSettings = nullptr;
    AutostartService* autostartService = nullptr;
    UpdateService* updateService = nullptr; // null: no software update card
    const AppearanceSettings* appearance = nullptr; // null: full motion
    const ScreenSource* screens = nullptr; // the screens the colour panel is kept on
    KeyboardFocus* keyboard = nullptr;     // what the colour panel asks for the keyboard (null: it asks nothing)
};

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { general = 0, appearance = 1 };

    SettingsPage(const SettingsEnvironment& env, QWidget* parent = nullptr);
    ~SettingsPage() override;

    int activeTab() const { return activeTab_; }
    // What a tab button does: shows that tab's cards, the highlight moving with a spring.
    void setActiveTab(int index);

    // The cards of a tab, in their order.
    QList<SettingsCard*> cards(Tab tab) const;
    SettingsTabButton* tabButton(Tab tab) const;

    // The software update card is the General tab's last card, framed as "Software Update"; the
    // page builds it when it has an update service (SoftwareUpdateCard), and other content may be
    // handed in here.
    SettingsCard* setSoftwareUpdateContent(QWidget* content);

    static constexpr const char* kSoftwareUpdateTitle = "Software Update";
    static constexpr const char* kSoftwareUpdateIcon = "arrow.down.asymmetric.and.arrow.up.asymmetric";

    // The hover-delay menu's values, in menu order (seconds).
    static const QList<double>& hoverDelayValues();

signals:
    void activeTabChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    SettingsCard* addCard(QVBoxLayout* tabLayout, const QString& title, const QString& icon);
    QWidget* buildGeneralTab();
    // The cards of the General tab, top to bottom.
    void addStartupCard();
    void addClockCard();
    void addLanguageCard();
    void addNotchTriggerCard();
    void addPerformanceCard();
    // A wrapped secondary-text note under a card's control, translated with the page.
    ThemedLabel* description(const QString& english, QWidget* parent);
    QWidget* buildAppearanceTab();
    QWidget* pickerRow(const QString& label, QWidget* picker);

    SettingsEnvironment env_;
    LocalizedTexts* texts_;
    int activeTab_ = general;
    SettingsTabButton* tabs_[2] = {nullptr, nullptr};
    QWidget* tabBodies_[2] = {nullptr, nullptr};
    QVBoxLayout* generalLayout_ = nullptr;
    QList<SettingsCard*> cards_[2];
    SettingsCard* updateCard_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ColorPickerPopover* colorPanel_ = nullptr;
    SpringAnimator* tabSpring_ = nullptr;
};
