#pragma once
// The content of the settings page's "Software Update" card: the running version and the time of
// the last check with the "Check Now" button, the automatic-check box, and one row that follows
// the update service's state (nothing while idle, a checking notice, the offered version with its
// notes and the install button, the up-to-date notice, the download progress with "Cancel", the
// installing notice, or the error). A copy without an update address checks nothing: the card
// says that its updates come from where it was installed, in place of the button, the box and
// the state's row. The card keeps no state of its own: it calls the service and redraws from what
// the service publishes.
#include "Services/Core/UpdateService.h"
#include "Theme/ThemedControl.h"

#include <QWidget>

class LocalizedTexts;
class QLabel;
class QPlainTextEdit;
class SettingsToggle;
class ThemedButton;
class ThemedLabel;
class UpdateSpinner;
class UpdateProgressBar;

class SoftwareUpdateCard : public QWidget {
    Q_OBJECT
public:
    // `service` may be null: the card then shows the version row only, its button without effect.
    SoftwareUpdateCard(UpdateService* service, ThemeStore* store, LocalizedTexts* texts, QWidget* parent = nullptr);

    enum class Row { none, checking, offer, upToDate, progress, installing, error, updatedByInstaller };
    // The row below the checkbox for each state.
    static Row rowFor(UpdateService::Phase phase);
    // Whether "Check Now" may be pressed (the spinner takes its place while checking).
    static bool checkEnabled(UpdateService::Phase phase);
    // The whole percent of the download: "0%" … "100%".
    static QString percentText(double progress);
    // The width of the accent part of the progress bar: at least a 4-point stub.
    static double barFill(double width, double progress);

    Row shownRow() const { return shown_; }

private:
    void refresh();
    QWidget* buildOffer(ThemeStore* store);
    QWidget* buildProgress(ThemeStore* store);
    QWidget* buildError(ThemeStore* store);
    QWidget* noticeRow(QWidget* mark, QWidget* text, int spacing);

    UpdateService* service_;
    LocalizedTexts* texts_;
    Row shown_ = Row::none;
    QString lastCheckedPrefix_;
    QString offerFormat_;

    ThemedLabel* version_ = nullptr;
    ThemedLabel* lastChecked_ = nullptr;
    ThemedButton* checkNow_ = nullptr;
    UpdateSpinner* checkSpinner_ = nullptr;
    SettingsToggle* autoCheck_ = nullptr;
    static constexpr int kRows = int(Row::updatedByInstaller) + 1;
    QWidget* rows_[kRows] = {};
    QWidget* autoCheckDivider_ = nullptr;
    ThemedLabel* offerTitle_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    ThemedLabel* percent_ = nullptr;
    UpdateProgressBar* bar_ = nullptr;
    ThemedLabel* errorMessage_ = nullptr;
};

// A small spinning arc in the secondary text colour; it turns only while shown.
class UpdateSpinner : public ThemedControl<QWidget> {
    Q_OBJECT
public:
    explicit UpdateSpinner(ThemeStore* store, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void timerEvent(QTimerEvent*) override;

private:
    int timer_ = 0;
    int angle_ = 0;
};

// The download bar: a 4-point capsule track with the accent capsule over it.
class UpdateProgressBar : public ThemedControl<QWidget> {
    Q_OBJECT
public:
    explicit UpdateProgressBar(ThemeStore* store, QWidget* parent = nullptr);
    void setProgress(double progress);
    double progress() const { return progress_; }
    QSize sizeHint() const override { return {100, 4}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double progress_ = 0;
};
