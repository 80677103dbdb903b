#pragma once
// The first-run introduction shown in the expanded panel instead of the header and the grid:
// four steps, each with a symbol, a title and a short description, a row of progress dots and
// the buttons Skip/Back and Next/Get Started. Skip (first step) and Get Started (last step)
// complete the onboarding: the view model's onboardingCompleted turns on and is stored.
#include "Notch/NotchEnvironment.h"

#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QSequentialAnimationGroup;
class ThemedButton;
class SpringAnimator;

struct OnboardingStep {
    QString icon;        // symbol name
    QString title;       // English; also the translation key
    QString description; // English; also the translation key
};

class NotchOnboardingView : public QWidget {
    Q_OBJECT
public:
    NotchOnboardingView(const NotchEnvironment& env, QWidget* parent = nullptr);
    ~NotchOnboardingView() override;

    static const std::vector<OnboardingStep>& steps();

    int currentStep() const { return currentStep_; }
    double pulseScale() const { return pulseScale_; }
    ThemedButton* leftButton() const { return left_; }
    ThemedButton* rightButton() const { return right_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* descriptionLabel() const { return description_; }
    // The index of the dot drawn in the accent colour.
    int highlightedDot() const { return currentStep_; }

signals:
    // After the view model's flag was set.
    void completed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void goTo(int step);
    void complete();
    void refresh();
    void leftClicked();
    void rightClicked();

    class SymbolBlock;
    class ProgressDots;

    NotchEnvironment env_;
    int currentStep_ = 0;
    double pulseScale_ = 1.0;
    SymbolBlock* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    ProgressDots* dots_ = nullptr;
    ThemedButton* left_ = nullptr;
    ThemedButton* right_ = nullptr;
    QSequentialAnimationGroup* pulse_ = nullptr;
};
