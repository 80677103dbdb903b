/*
 * Walks a new user through a fixed list of introduction steps, one at a time, over a pulsing
 * symbol and a row of dots. The two buttons either move the current step through goTo or, at
 * either end of the list, finish through complete. The current step is the shared state: refresh
 * turns it into texts, symbol and button captions, and the dots read it while painting. The pulse
 * scale is shared in the same way, written by a looping animation and read by the symbol block,
 * and the animation runs only between a show and a hide event.
 */
#include "Notch/NotchOnboardingView.h"

#include "Theme/Colors.h"
#include "Notch/NotchViewModel.h"
#include "Services/Core/AppSettings.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/ThemeStore.h"
#include "Theme/ThemedButton.h"
#include "Theme/ThemedLabel.h"
#include "Theme/Fonts.h"
#include "Theme/Spring.h"
#include "Theme/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace {
// Looked up anew on each paint, so no widget here holds a copy of the theme that could go stale.
Theme themeOf(const NotchEnvironment& env)
{
    return currentTheme(env.themeStore);
}
} // namespace

// The step's symbol over a softly pulsing accent circle, with an accent glow.
class NotchOnboardingView::SymbolBlock : public QWidget {
public:
    SymbolBlock(NotchOnboardingView* owner) : QWidget(owner), owner_(owner)
    {
        // Room above the circle for the pulse to grow into, the 80-point circle and 10 points below.
        setFixedHeight(kGrowth + 80 + 10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QString icon;
    static constexpr int kGrowth = 6; // (1.15 - 1) × 40, rounded up

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme theme = themeOf(owner_->env_);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The centre lies at y = 46. At the largest pulse of 1.15 the radius is also 46, so the
        // circle spans 0 to 92 and stays inside the fixed height of 96. A larger pulse needs a
        // larger kGrowth, or the top is cut off.
        const QPointF c(width() / 2.0, kGrowth + 40);
        const double r = 40 * owner_->pulseScale_;
        p.setPen(Qt::NoPen);
        p.setBrush(theme.accent.color(0.15));
        p.drawEllipse(c, r, r);
        const QRectF box(c.x() - 30, c.y() - 30, 60, 60);
        // The glow: the symbol drawn faintly around its place.
        for (int ring = 1; ring <= 3; ++ring)
            for (int k = 0; k < 8; ++k) {
                // Eight copies per ring, 45 degrees apart, on rings 2.2, 4.4 and 6.6 points from
                // the centre. The 24 copies at 5 % opacity add up where they overlap, so the glow
                // is densest near the symbol and fades outward.
                const double a = k * M_PI / 4;
                const double d = ring * 2.2;
                Symbols::paint(p, box.translated(std::cos(a) * d, std::sin(a) * d), icon, theme.accent.color(0.05),
                               38);
            }
        Symbols::paint(p, box, icon, theme.accent.color(), 38);
    }

private:
    NotchOnboardingView* owner_;
};

// One dot per step; the current one in the accent colour, the colour moving with a spring.
class NotchOnboardingView::ProgressDots : public QWidget {
public:
    ProgressDots(NotchOnboardingView* owner)
        : QWidget(owner), owner_(owner), spring_(new SpringAnimator(owner->env_.appearance, this))
    {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Starts the colour change over from 0: the dot at `from` fades out while the owner's current
    // step fades in. The paint takes the target from the owner, so currentStep_ must already hold
    // the new step when this is called.
    void moveTo(int from, int to)
    {
        from_ = from;
        progress_ = 0;
        spring_->animate(0, 1, 0.5, 1.0, [this](double t) {
            progress_ = t;
            update();
        });
        (void)to;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme theme = themeOf(owner_->env_);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = static_cast<int>(steps().size());
        // Dots 6 wide with gaps of 6, centred as a row: four dots take 24 + 18 = 42, so in a width
        // of 300 the first starts at 129 and each next one 12 further on.
        const double total = n * 6 + (n - 1) * 6;
        double x = (width() - total) / 2;
        const QColor on = theme.accent.color(), off = theme.textSecondary.color(0.3);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < n; ++i, x += 12) {
            QColor c = off;
            if (i == owner_->currentStep_)
                c = Colors::mix(off, on, progress_);
            else if (i == from_)
                c = Colors::mix(on, off, progress_);
            p.setBrush(c);
            p.drawEllipse(QRectF(x, 0, 6, 6));
        }
    }

private:
    NotchOnboardingView* owner_;
    SpringAnimator* spring_;
    // No dot has index -1, so before the first move none fades out, and the progress of 1 shows
    // the current dot in its full colour at once.
    int from_ = -1;
    double progress_ = 1;
};

// The order here is the order shown. The list's size also sets the number of dots and which step
// counts as the last, so a step can be added or removed here alone. It must not become empty,
// because refresh indexes it.
const std::vector<OnboardingStep>& NotchOnboardingView::steps()
{
    static const std::vector<OnboardingStep> list{
        {sym("sparkles"), QStringLiteral("Welcome to Ridgelark!"),
         QStringLiteral("Your camera notch is now a powerful, liquid-glass workspace. Hover to peek, tap to pin, and "
                        "access tools instantly.")},
        {sym("square.grid.2x2"), QStringLiteral("Customize Your Grid"),
         QStringLiteral("Tap the '+' icon to browse the gallery. Drag widgets to snap them, and right-click to resize "
                        "or remove.")},
        {sym("paperplane"), QStringLiteral("Pages & Navigation"),
         QStringLiteral("Pagination controls sit right next to the title. Switch pages or add new ones to organize "
                        "your tasks.")},
        {sym("gearshape.fill"), QStringLiteral("Settings & Custom Themes"),
         QStringLiteral("Customize presets, colors, and update settings inline. Everything adjusts to fit your "
                        "personal workflow.")},
    };
    return list;
}

NotchOnboardingView::NotchOnboardingView(const NotchEnvironment& env, QWidget* parent) : QWidget(parent), env_(env)
{
    setAttribute(Qt::WA_TranslucentBackground);
    ThemeStore* store = env_.themeStore;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(20);
    // This stretch and the one after the texts share the spare height, which centres symbol and
    // texts above the controls at the bottom.
    layout->addStretch(1);

    symbol_ = new SymbolBlock(this);
    layout->addWidget(symbol_);

    auto* text = new QVBoxLayout;
    text->setSpacing(8);
    text->setContentsMargins(0, 0, 0, 0);
    title_ = new ThemedLabel(store, ThemeRole::textPrimary, Fonts::rounded(16, QFont::Bold), this);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    description_ = new ThemedLabel(store, ThemeRole::textSecondary, Fonts::system(11), this);
    description_->setAlignment(Qt::AlignHCenter);
    description_->setWordWrap(true);
    description_->setContentsMargins(24, 0, 24, 0);
    text->addWidget(title_);
    text->addWidget(description_);
    layout->addLayout(text);
    layout->addStretch(1);

    auto* controls = new QVBoxLayout;
    controls->setSpacing(12);
    dots_ = new ProgressDots(this);
    controls->addWidget(dots_);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    left_ = new ThemedButton(store, ThemedButton::Look::plain, this);
    left_->setObjectName(QStringLiteral("onboardingLeft"));
    right_ = new ThemedButton(store, ThemedButton::Look::prominent, this);
    right_->setObjectName(QStringLiteral("onboardingRight"));
    buttons->addWidget(left_);
    buttons->addStretch(1);
    buttons->addWidget(right_);
    controls->addLayout(buttons);
    layout->addLayout(controls);

    connect(left_, &QAbstractButton::clicked, this, &NotchOnboardingView::leftClicked);
    connect(right_, &QAbstractButton::clicked, this, &NotchOnboardingView::rightClicked);
    if (env_.appSettings)
        connect(env_.appSettings, &AppSettings::languageChanged, this, &NotchOnboardingView::refresh);
    // Symbol and dots are painted by hand with the theme of the moment, so a repaint is all they
    // need to take on a new one.
    if (store)
        connect(store, &ThemeStore::currentChanged, this, [this] {
            symbol_->update();
            dots_->update();
        });

    // The pulse: up to 1.15 and back in 2 s each way, for as long as the view is shown.
    pulse_ = new QSequentialAnimationGroup(this);
    // The second half starts at the value where the first ends, and ends where the first starts,
    // so the endless 4 s loop has no jump. Halfway through the first half the scale is 1.075, a
    // radius of 43.
    for (const auto& [from, to] : {std::pair{1.0, 1.15}, std::pair{1.15, 1.0}}) {
        auto* half = new QVariantAnimation(pulse_);
        half->setStartValue(from);
        half->setEndValue(to);
        half->setDuration(2000);
        half->setEasingCurve(QEasingCurve::InOutSine);
        connect(half, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            pulseScale_ = v.toDouble();
            symbol_->update();
        });
        pulse_->addAnimation(half);
    }
    pulse_->setLoopCount(-1);
    // Comes last because it writes to the symbol, labels, buttons and dots, which must all exist
    // by then.
    refresh();
}

NotchOnboardingView::~NotchOnboardingView() = default;

void NotchOnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The reduced motion setting is read only here, so a change made while the view is open takes
    // effect at the next show.
    if (!AppearanceSettings::reducesMotion(env_.appearance) && pulse_->state() != QAbstractAnimation::Running)
        pulse_->start();
}

void NotchOnboardingView::hideEvent(QHideEvent* event)
{
    pulse_->stop();
    // Without this the circle would keep the size at which the pulse stopped, and a later show
    // with reduced motion would leave it there.
    pulseScale_ = 1.0;
    QWidget::hideEvent(event);
}

// Brings everything that depends on the step or the language up to date. It can be called at any
// time after construction, and it relies on goTo keeping currentStep_ within the list. Without app
// settings the English texts are shown as they are.
void NotchOnboardingView::refresh()
{
    auto tr = [this](const QString& english) {
        return env_.appSettings ? env_.appSettings->localized(english) : english;
    };
    const OnboardingStep& step = steps()[static_cast<size_t>(currentStep_)];
    symbol_->icon = step.icon;
    symbol_->update();
    title_->setText(tr(step.title));
    description_->setText(tr(step.description));
    const bool first = currentStep_ < 1;
    const bool last = currentStep_ >= static_cast<int>(steps().size()) - 1;
    left_->setLook(first ? ThemedButton::Look::plain : ThemedButton::Look::bordered);
    left_->setText(tr(first ? QStringLiteral("Skip") : QStringLiteral("Back")));
    right_->setText(tr(last ? QStringLiteral("Get Started") : QStringLiteral("Next")));
    // The captions differ in length between steps and languages, so the layout is told to ask for
    // the buttons' sizes again.
    left_->updateGeometry();
    right_->updateGeometry();
    dots_->update();
}

// Steps outside the list are clamped to its ends, and a move to the step already shown does
// nothing, so the dots' animation isn't restarted.
void NotchOnboardingView::goTo(int step)
{
    const int last = static_cast<int>(steps().size()) - 1;
    const int next = std::clamp(step, 0, last);
    if (next == currentStep_)
        return;
    const int previous = currentStep_;
    // Set before moveTo and refresh, since both work from it. Going from step 1 to 2, dot 1 fades
    // out and dot 2 fades in.
    currentStep_ = next;
    dots_->moveTo(previous, next);
    refresh();
}

void NotchOnboardingView::leftClicked()
{
    // The same test by which refresh captions the button Skip, so caption and action agree; the
    // right button pairs with Get Started likewise.
    if (currentStep_ < 1)
        complete();
    else
        goTo(currentStep_ - 1);
}

void NotchOnboardingView::rightClicked()
{
    if (currentStep_ >= static_cast<int>(steps().size()) - 1)
        complete();
    else
        goTo(currentStep_ + 1);
}

void NotchOnboardingView::complete()
{
    // The flag is set before the signal, so whoever receives it already finds the onboarding
    // completed. Without a view model only the signal goes out. The view doesn't hide itself here.
    if (env_.viewModel)
        env_.viewModel->setOnboardingCompleted(true);
    emit completed();
}
