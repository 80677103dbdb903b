/*
 * Builds the whole page once, in the constructor, with both tab bodies present and one of them
 * hidden, so switching tabs changes visibility and highlight but creates nothing. The controls
 * backed by a store follow one pattern: a local show lambda copies the stored value into the
 * control, runs once while the card is built and again on the store's change signal, and the
 * control's own signal writes to the store. Showing a value must therefore never count as an edit.
 * Captions that need translating are handed to texts_ with a lambda that sets them, while fixed
 * menu labels are set directly.
 */
#include "Theme/Settings/SettingsPage.h"

#include "Services/Core/AppSettings.h"
#include "Services/Core/AutostartService.h"
#include "Theme/Settings/ColorPickerPopover.h"
#include "Theme/Settings/ColorWell.h"
#include "Theme/Glass.h"
#include "Theme/Settings/SettingsCard.h"
#include "Theme/Settings/SoftwareUpdateCard.h"
#include "Theme/Settings/SettingsMenuPicker.h"
#include "Theme/Settings/SettingsSlider.h"
#include "Theme/Settings/SettingsTabButton.h"
#include "Theme/Settings/SettingsToggle.h"
#include "Theme/Settings/ThemePreview.h"
#include "Theme/ThemeStore.h"
#include "Theme/Settings/ThemeSwatch.h"
#include "Theme/ThemedButton.h"
#include "Theme/ThemedLabel.h"
#include "Theme/Fonts.h"
#include "Services/Core/LocalizedTexts.h"
#include "Theme/Spring.h"
#include "Theme/Symbols.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QShowEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>

namespace {

// A strip filled with one colour that may follow the theme.
class FilledStrip : public QWidget {
public:
    // The colour is asked for at every paint and not stored, so any repaint uses the theme that is
    // current then.
    FilledStrip(std::function<QColor()> fill, QWidget* parent) : QWidget(parent), fill_(std::move(fill)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), fill_());
    }

private:
    std::function<QColor()> fill_;
};

// The system's thin separator line (not a theme colour).
QWidget* divider(QWidget* parent)
{
    auto* line = new FilledStrip([] { return QColor(255, 255, 255, 26); }, parent);
    line->setFixedHeight(1);
    return line;
}

// Lets the preview strip paint without a theme store, in the default theme's colours.
Theme themeOf(const SettingsEnvironment& env)
{
    return env.themeStore ? env.themeStore->current() : Theme::defaultTheme();
}

// A row number in this menu is used directly as an index into allAppLanguages(), so both lists
// must keep the same order and length. Each language is named in itself and is not bound to
// texts_, so the names stay the same when the page is translated.
constexpr const char* kLanguageNames[] = {"English", "Deutsch", "Français", "Español", "Italiano"};
// The rows match allRefreshRates() by position. Reordering one list without the other would make a
// label set a different rate than it names.
constexpr const char* kRefreshLabels[] = {"Live · 0.5 s", "Balanced · 1 s", "Efficient · 2 s", "Power Saver · 5 s"};

} // namespace

// The positions must match the five labels that addNotchTriggerCard() puts into its menu: index 2
// is 0.5 here and "0.5s" there. The list is built at the first call and lives until the program
// ends, so the returned reference stays valid.
const QList<double>& SettingsPage::hoverDelayValues()
{
    static const QList<double> values{0.0, 0.2, 0.5, 1.0, 1.5};
    return values;
}

// The order matters: texts_ and colorPanel_ are created in the initialiser list because the tab
// builders called further down use them, and env_ is copied first because the lambdas and builders
// read the stores from it later.
SettingsPage::SettingsPage(const SettingsEnvironment& env, QWidget* parent)
    : QWidget(parent), env_(env), texts_(new LocalizedTexts(env.appSettings, this)),
      colorPanel_(new ColorPickerPopover(env.screens, env.keyboard, this)), tabSpring_(new SpringAnimator(env.appearance, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    ThemeStore* store = env_.themeStore;
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // 1. The preview strip.
    auto* previewStrip = new FilledStrip([this] { return themeOf(env_).surface.color(0.40); }, this);
    auto* previewLayout = new QVBoxLayout(previewStrip);
    previewLayout->setContentsMargins(16, 16, 16, 16);
    previewLayout->addWidget(new ThemePreview(store, previewStrip));
    page->addWidget(previewStrip);
    page->addWidget(divider(this));

    // 2. The tab bar.
    auto* tabBar = new FilledStrip([] { return QColor(0, 0, 0, 31); }, this);
    auto* tabLayout = new QHBoxLayout(tabBar);
    tabLayout->setContentsMargins(16, 8, 16, 8);
    tabLayout->setSpacing(8);
    const QString tabTitles[2] = {QStringLiteral("General"), QStringLiteral("Appearance")};
    const QString tabIcons[2] = {sym("gearshape"), sym("paintpalette")};
    // The loop index doubles as the Tab value, 0 for General and 1 for Appearance, so titles,
    // icons and tabs_ must all keep that order. The lambdas capture i and tab by value because
    // they run long after the loop has ended.
    for (int i = 0; i < 2; ++i) {
        auto* tab = new SettingsTabButton(store, tabIcons[i], tabBar);
        tab->setObjectName(i == general ? QStringLiteral("tab.general") : QStringLiteral("tab.appearance"));
        texts_->bind(tabTitles[i], [tab](const QString& t) { tab->setText(t); });
        connect(tab, &QAbstractButton::clicked, this, [this, i] { setActiveTab(i); });
        tabLayout->addWidget(tab, 1);
        tabs_[i] = tab;
    }
    // Selects the first tab directly, matching activeTab_'s initial value. setActiveTab() can't be
    // used yet, as it also touches tab bodies and a scroll area that are created further down.
    tabs_[general]->setSelected(true);
    page->addWidget(tabBar);
    page->addWidget(divider(this));

    // 3. The scrolling body with the active tab's cards.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The body is resized to the viewport's width, which is what lets the cards do without a
    // horizontal scroll bar.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setAttribute(Qt::WA_TranslucentBackground);
    // The viewport is a widget of its own with its own background, so it has to be made
    // see-through separately from the scroll area.
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 1px 4px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,0.22); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(255,255,255,0.34); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    auto* body = new QWidget(scroll_);
    body->setAutoFillBackground(false);
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(16, 16, 16, 16);
    bodyLayout->setSpacing(0);
    // The builders return widgets without a parent; the loop below moves them into the body, which
    // then owns them.
    tabBodies_[general] = buildGeneralTab();
    tabBodies_[appearance] = buildAppearanceTab();
    for (QWidget* tab : tabBodies_) {
        tab->setParent(body);
        bodyLayout->addWidget(tab);
    }
    // Takes up the spare height below a short tab, so its cards stay at the top at their natural
    // spacing.
    bodyLayout->addStretch(1);
    // A child hidden explicitly stays hidden when its parent is shown, so the page opens with the
    // General cards alone.
    tabBodies_[appearance]->hide();
    scroll_->setWidget(body);
    // The scroll area turns the background filling of its content on; off again, or the glass
    // behind shows as a black hole (transparent pixels written straight into the window).
    body->setAutoFillBackground(false);
    // The stretch factor gives the scroll area all the height that the preview strip and the tab
    // bar leave over.
    page->addWidget(scroll_, 1);

    // Re-translated texts may change the height of the cards.
    connect(texts_, &LocalizedTexts::retranslated, this, [this] { updateGeometry(); });
}

SettingsPage::~SettingsPage() = default;

// Spontaneous show events come from the window system, for example when a minimised window is
// restored, and are passed over. The toggle is not touched here: it follows the service's
// isEnabledChanged signal, connected in addStartupCard().
void SettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A change made in the desktop's own settings while the page was closed shows now.
    if (!event->spontaneous() && env_.autostartService)
        env_.autostartService->refresh();
}

// Visibility and selection are set on every call, but scrolling to the top and the animation
// happen just when the tab really changes. Clicking the tab already shown therefore keeps the
// scroll position.
void SettingsPage::setActiveTab(int index)
{
    // An index other than general counts as appearance, so 1, 7 and -1 all show the Appearance tab
    // and the arrays are never indexed out of range.
    const int next = index == general ? general : appearance;
    const int previous = activeTab_;
    activeTab_ = next;
    tabBodies_[general]->setVisible(next == general);
    tabBodies_[appearance]->setVisible(next == appearance);
    tabs_[general]->setSelected(next == general);
    tabs_[appearance]->setSelected(next == appearance);
    if (next != previous) {
        scroll_->verticalScrollBar()->setValue(0);
        // setSelected() above has already moved both highlights to their final state. They are put
        // back to the old look here, so that the spring starts from what was on screen and the
        // colours don't jump.
        tabs_[previous]->setHighlight(1.0);
        tabs_[next]->setHighlight(0.0);
        // The two highlights always add up to one: at t = 0.25 the new tab stands at 0.25 and the
        // old one at 0.75. Should the spring overshoot, setHighlight() clamps the value.
        tabSpring_->animate(0.0, 1.0, 0.25, 0.85, [this, previous, next](double t) {
            tabs_[next]->setHighlight(t);
            tabs_[previous]->setHighlight(1.0 - t);
        });
    }
    // Sent on every call, even when the tab stays the same, so a listener can't take it as proof
    // of a change.
    emit activeTabChanged(activeTab_);
}

QList<SettingsCard*> SettingsPage::cards(Tab tab) const
{
    return cards_[tab];
}

SettingsTabButton* SettingsPage::tabButton(Tab tab) const
{
    return tabs_[tab];
}

// The layout must already be installed on its tab widget, because the card takes that widget as
// its parent. Cards appear on screen and in cards() in the order of these calls.
SettingsCard* SettingsPage::addCard(QVBoxLayout* tabLayout, const QString& title, const QString& icon)
{
    auto* card = new SettingsCard(env_.themeStore, icon, tabLayout->parentWidget());
    texts_->bind(title, [card](const QString& t) { card->setTitle(t); });
    tabLayout->addWidget(card);
    // The tab is recognised by its layout alone. generalLayout_ has to be assigned before the
    // first General card is added, or that card would be listed under Appearance.
    cards_[tabLayout == generalLayout_ ? general : appearance].append(card);
    return card;
}

// Works for any control, and serves both the menu pickers and the colour wells. The row takes over
// the control as its child and is itself without a parent until the caller adds it to a card's
// layout. The stretch between the two pushes the control to the right edge.
QWidget* SettingsPage::pickerRow(const QString& label, QWidget* picker)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new ThemedLabel(env_.themeStore, ThemeRole::textPrimary, Fonts::system(12, QFont::Medium), row);
    texts_->bind(label, [text](const QString& t) { text->setText(t); });
    layout->addWidget(text);
    layout->addStretch(1);
    picker->setParent(row);
    layout->addWidget(picker);
    return row;
}

// The order of the calls is the order of the cards from top to bottom. The update card comes last
// and exists from the start just when there is an update service.
QWidget* SettingsPage::buildGeneralTab()
{
    auto* tab = new QWidget;
    generalLayout_ = new QVBoxLayout(tab);
    generalLayout_->setContentsMargins(0, 0, 0, 0);
    generalLayout_->setSpacing(14);
    addStartupCard();
    addClockCard();
    addLanguageCard();
    addNotchTriggerCard();
    addPerformanceCard();
    if (env_.updateService)
        setSoftwareUpdateContent(new SoftwareUpdateCard(env_.updateService, env_.themeStore, texts_));
    return tab;
}

ThemedLabel* SettingsPage::description(const QString& english, QWidget* parent)
{
    auto* label = new ThemedLabel(env_.themeStore, ThemeRole::textSecondary, Fonts::system(10), parent);
    // Translations differ in length, so the note wraps to the card's width where a single long
    // line would widen it.
    label->setWordWrap(true);
    texts_->bind(english, [label](const QString& t) { label->setText(t); });
    return label;
}

void SettingsPage::addStartupCard()
{
    ThemeStore* store = env_.themeStore;
    SettingsCard* card = addCard(generalLayout_, QStringLiteral("Startup"), sym("power"));
    auto* toggle = new SettingsToggle(store, card);
    toggle->setObjectName(QStringLiteral("launchAtLoginToggle"));
    texts_->bind(QStringLiteral("Launch Ridgelark at login"), [toggle](const QString& t) { toggle->setText(t); });
    AutostartService* login = env_.autostartService;
    // Captures plain pointers by value, since the connections below keep calling it after this
    // method has returned. Without a service the box is shown unchecked.
    auto show = [toggle, login] { toggle->setChecked(login && login->isEnabled()); };
    show();
    if (login) {
        // The toggle is given as the context object, so Qt drops the connection when the toggle is
        // destroyed and the lambda can't reach a dead widget.
        connect(login, &AutostartService::isEnabledChanged, toggle, show);
        // The box shows what the system reports after the attempt, not the click.
        connect(toggle, &QAbstractButton::clicked, toggle, [login, show](bool on) {
            // Qt has already flipped the check mark when clicked arrives. If switching on fails,
            // isEnabled() still says false and show() takes the mark away again. setChecked()
            // doesn't emit clicked, so this can't loop.
            login->setEnabled(on);
            show();
        });
    }
    card->contentLayout()->addWidget(toggle);
}

void SettingsPage::addClockCard()
{
    ThemeStore* store = env_.themeStore;
    AppSettings* settings = env_.appSettings;
    SettingsCard* card = addCard(generalLayout_, QStringLiteral("Clock & Units"), sym("clock"));
    card->contentLayout()->setSpacing(10);
    // One row describes one switch completely: object name, English text, getter, setter and
    // change signal. A further yes/no setting needs just another row, as the loop below does all
    // the wiring.
    struct Entry {
        const char* name;
        const char* text;
        bool (AppSettings::*get)() const;
        void (AppSettings::*set)(bool);
        void (AppSettings::*changed)();
    };
    const Entry entries[] = {
        {"clock24hToggle", "Use 24-hour clock format", &AppSettings::clock24h, &AppSettings::setClock24h,
         &AppSettings::clock24hChanged},
        {"showSecondsToggle", "Show seconds in clock", &AppSettings::showSeconds, &AppSettings::setShowSeconds,
         &AppSettings::showSecondsChanged},
        {"celsiusToggle", "Use Celsius (°C) for temperature", &AppSettings::celsius, &AppSettings::setCelsius,
         &AppSettings::celsiusChanged},
    };
    for (const Entry& e : entries) {
        auto* toggle = new SettingsToggle(store, card);
        toggle->setObjectName(QString::fromLatin1(e.name));
        // Read as UTF-8 because the Celsius text contains a degree sign; the object names above
        // are plain ASCII.
        texts_->bind(QString::fromUtf8(e.text), [toggle](const QString& t) { toggle->setText(t); });
        if (settings) {
            // The member pointers are copied out of the entry because the lambdas outlive the
            // local table.
            auto get = e.get;
            auto set = e.set;
            auto show = [toggle, settings, get] { toggle->setChecked((settings->*get)()); };
            show();
            connect(settings, e.changed, toggle, show);
            connect(toggle, &QAbstractButton::clicked, toggle, [settings, set, show](bool on) {
                (settings->*set)(on);
                // Reads the setting back, so the box shows the stored value even if the setter
                // left it unchanged and sent no signal.
                show();
            });
        }
        card->contentLayout()->addWidget(toggle);
    }
}

void SettingsPage::addLanguageCard()
{
    ThemeStore* store = env_.themeStore;
    AppSettings* settings = env_.appSettings;
    SettingsCard* card = addCard(generalLayout_, QStringLiteral("Language"), sym("character.bubble"));
    auto* picker = new SettingsMenuPicker(store);
    picker->setObjectName(QStringLiteral("languagePicker"));
    QStringList names;
    for (const char* name : kLanguageNames)
        names << QString::fromUtf8(name);
    picker->setItems(names);
    if (settings) {
        // Turns the stored language into a row number: the third language of the list gives row 2,
        // labelled "Français". A language that isn't in the list gives -1, which is no row.
        auto show = [picker, settings] {
            const auto& all = allAppLanguages();
            const auto it = std::find(all.begin(), all.end(), settings->language());
            picker->setCurrentIndex(it == all.end() ? -1 : static_cast<int>(it - all.begin()));
        };
        show();
        connect(settings, &AppSettings::languageChanged, picker, show);
        connect(picker, &SettingsMenuPicker::picked, picker, [settings](int i) {
            // The check comes before the cast, since -1 turned into size_t would become a huge
            // index.
            if (i >= 0 && i < static_cast<int>(allAppLanguages().size()))
                settings->setLanguage(allAppLanguages()[static_cast<size_t>(i)]);
        });
    }
    card->contentLayout()->addWidget(pickerRow(QStringLiteral("Language"), picker));
}

void SettingsPage::addNotchTriggerCard()
{
    ThemeStore* store = env_.themeStore;
    AppSettings* settings = env_.appSettings;
    SettingsCard* card = addCard(generalLayout_, QStringLiteral("Notch Trigger"), sym("cursorarrow.motionlines"));
    auto* picker = new SettingsMenuPicker(store);
    picker->setObjectName(QStringLiteral("hoverDelayPicker"));
    // Just the first label is translated, but the picker takes its items as a whole, so all five
    // are set again for each translation. The current row is read before and restored after, which
    // keeps the selection through a language change.
    texts_->bind(QStringLiteral("Immediate (0s)"), [picker](const QString& immediate) {
        const int current = picker->currentIndex();
        picker->setItems({immediate, QStringLiteral("0.2s"), QStringLiteral("0.5s"), QStringLiteral("1.0s"),
                          QStringLiteral("1.5s")});
        picker->setCurrentIndex(current);
    });
    if (settings) {
        // A stored delay that is none of the menu's values selects nothing.
        auto show = [picker, settings] { picker->setCurrentIndex(hoverDelayValues().indexOf(settings->hoverDelay())); };
        // The lookup compares doubles exactly: a stored 0.5 gives row 2, while 0.3 matches nothing
        // and gives -1.
        show();
        connect(settings, &AppSettings::hoverDelayChanged, picker, show);
        connect(picker, &SettingsMenuPicker::picked, picker, [settings](int i) {
            // Turns the row back into seconds, so row 3 stores 1.0; a row outside the list is
            // ignored.
            if (i >= 0 && i < hoverDelayValues().size())
                settings->setHoverDelay(hoverDelayValues().at(i));
        });
    }
    card->contentLayout()->addWidget(pickerRow(QStringLiteral("Hover Delay"), picker));
    card->contentLayout()->addWidget(description(
        QStringLiteral("Requires hovering the mouse over the notch for the selected duration before expanding. "
                       "Prevents accidental triggers."),
        card));
}

// Wired like the language card, with the row number as the position in allRefreshRates(). The
// menu's labels are fixed text; the card title, the row's label and the note are translated.
void SettingsPage::addPerformanceCard()
{
    ThemeStore* store = env_.themeStore;
    AppSettings* settings = env_.appSettings;
    SettingsCard* card = addCard(generalLayout_, QStringLiteral("Performance"), sym("gauge"));
    auto* picker = new SettingsMenuPicker(store);
    picker->setObjectName(QStringLiteral("refreshRatePicker"));
    QStringList labels;
    for (const char* label : kRefreshLabels)
        labels << QString::fromUtf8(label);
    picker->setItems(labels);
    if (settings) {
        // A stored rate that isn't in the list gives -1 and not the first row, so the menu doesn't
        // claim a rate that isn't set.
        auto show = [picker, settings] {
            const auto& all = allRefreshRates();
            const auto it = std::find(all.begin(), all.end(), settings->refreshRate());
            picker->setCurrentIndex(it == all.end() ? -1 : static_cast<int>(it - all.begin()));
        };
        show();
        connect(settings, &AppSettings::refreshRateChanged, picker, show);
        connect(picker, &SettingsMenuPicker::picked, picker, [settings](int i) {
            if (i >= 0 && i < static_cast<int>(allRefreshRates().size()))
                settings->setRefreshRate(allRefreshRates()[static_cast<size_t>(i)]);
        });
    }
    card->contentLayout()->addWidget(pickerRow(QStringLiteral("Refresh Interval"), picker));
    card->contentLayout()->addWidget(description(
        QStringLiteral("Controls update speed of active widgets in the expanded notch. Slower updates conserve "
                       "laptop battery."),
        card));
}

// The first call creates the card and later calls reuse it, adding their content below what is
// there. Null content creates or returns the card without adding anything. The card becomes the
// parent of the content and so its owner.
SettingsCard* SettingsPage::setSoftwareUpdateContent(QWidget* content)
{
    if (!updateCard_) {
        updateCard_ = addCard(generalLayout_, QString::fromLatin1(kSoftwareUpdateTitle),
                              QString::fromLatin1(kSoftwareUpdateIcon));
        updateCard_->contentLayout()->setSpacing(10);
    }
    if (content) {
        content->setParent(updateCard_);
        updateCard_->contentLayout()->addWidget(content);
    }
    return updateCard_;
}

// Its layout stays local: addCard() files a card under Appearance because the layout passed in
// isn't generalLayout_.
QWidget* SettingsPage::buildAppearanceTab()
{
    ThemeStore* store = env_.themeStore;
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    // 1. Liquid Glass: the strength in whole percent and its slider.
    {
        SettingsCard* card = addCard(layout, QStringLiteral("Liquid Glass"), sym("drop.fill"));
        card->contentLayout()->setSpacing(6);
        auto* row = new QWidget(card);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* label = new ThemedLabel(store, ThemeRole::textPrimary, Fonts::system(12, QFont::Medium), row);
        texts_->bind(QStringLiteral("Transparency & Tint"), [label](const QString& t) { label->setText(t); });
        auto* percent = new ThemedLabel(store, ThemeRole::accent, Fonts::system(11, QFont::Bold), row);
        percent->setObjectName(QStringLiteral("glassPercent"));
        rowLayout->addWidget(label);
        rowLayout->addStretch(1);
        rowLayout->addWidget(percent);
        auto* slider = new SettingsSlider(store, card);
        slider->setObjectName(QStringLiteral("glassSlider"));
        // Slider and percentage are set from one reading of the strength, so they can't disagree.
        // Without a store both show the default strength.
        auto show = [store, slider, percent] {
            const double strength = store ? store->glassStrength() : ThemeStore::kDefaultGlassStrength;
            slider->setValue(strength);
            percent->setText(QString::number(GlassStrength::percent(strength)) + QLatin1Char('%'));
        };
        show();
        if (store) {
            // A drag goes from the slider to the store and comes back through show(), which is how
            // the percentage follows it. The circle ends there because SettingsSlider::setValue()
            // emits nothing.
            connect(store, &ThemeStore::glassStrengthChanged, slider, show);
            connect(slider, &SettingsSlider::valueEdited, store, &ThemeStore::setGlassStrength);
        }
        card->contentLayout()->addWidget(row);
        card->contentLayout()->addWidget(slider);
    }

    // 2. Theme Presets: four columns of swatches and the reset button.
    {
        SettingsCard* card = addCard(layout, QStringLiteral("Theme Presets"), sym("paintpalette.fill"));
        card->contentLayout()->setSpacing(10);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(12);
        const std::vector<Theme>& presets = store ? store->builtIns() : Theme::builtIns();
        for (size_t i = 0; i < presets.size(); ++i) {
            auto* swatch = new ThemeSwatch(store, presets[i], card);
            // The id is copied so that the click handler doesn't depend on the preset list or the
            // loop variable.
            const QString id = presets[i].id;
            if (store)
                connect(swatch, &QAbstractButton::clicked, store, [store, id] { store->selectPalette(id); });
            // Fills the grid row by row: the sixth preset, i = 5, lands in row 1, column 1,
            // counted from zero.
            grid->addWidget(swatch, static_cast<int>(i / 4), static_cast<int>(i % 4), Qt::AlignHCenter);
        }
        // Equal stretch shares the width evenly among the four columns, even when the last row is
        // not full.
        for (int c = 0; c < 4; ++c)
            grid->setColumnStretch(c, 1);
        card->contentLayout()->addLayout(grid);
        auto* reset = new ThemedButton(store, ThemedButton::Look::bordered, card);
        reset->setObjectName(QStringLiteral("resetThemeButton"));
        reset->setTinted(true);
        // A new text changes the width the button needs, so updateGeometry() makes the layout ask
        // for its size again.
        texts_->bind(QStringLiteral("Reset to Default Preset"), [reset](const QString& t) {
            reset->setText(t);
            reset->updateGeometry();
        });
        if (store)
            connect(reset, &QAbstractButton::clicked, store, &ThemeStore::resetToDefault);
        auto* resetRow = new QHBoxLayout;
        resetRow->addStretch(1);
        resetRow->addWidget(reset);
        card->contentLayout()->addLayout(resetRow);
    }

    // 3. Custom Colors: one well per colour role.
    {
        SettingsCard* card = addCard(layout, QStringLiteral("Custom Colors"), sym("slider.horizontal.3"));
        card->contentLayout()->setSpacing(8);
        // The order here is the order of the rows on the card, and each text is also the English
        // source for the translation.
        const std::pair<ThemeRole, const char*> roles[] = {
            {ThemeRole::accent, "Accent Highlight"},           {ThemeRole::surface, "Notch Surface"},
            {ThemeRole::surfaceElevated, "Widget Tiles Background"}, {ThemeRole::textPrimary, "Primary Text"},
            {ThemeRole::textSecondary, "Secondary Text"},      {ThemeRole::separator, "Separators & Rims"},
        };
        // The lambda copies the role through an initialiser because C++17 doesn't allow a
        // structured binding to be captured directly.
        for (const auto& [role, text] : roles) {
            // The wells share the page's single colour panel. Each starts without a parent and
            // gets one in pickerRow().
            auto* well = new ColorWell(store, role, colorPanel_);
            if (store)
                connect(well, &ColorWell::colorPicked, store,
                        [store, role = role](const QColor& c) { store->setColorRole(role, c); });
            card->contentLayout()->addWidget(pickerRow(QString::fromLatin1(text), well));
        }
    }
    return tab;
}
