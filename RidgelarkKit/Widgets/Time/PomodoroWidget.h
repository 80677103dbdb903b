#pragma once
// The pomodoro tile ("pomodoro"): the cycle's ring with the time left, the phase, the focus phases
// done in the current round of four, and buttons to start or pause, skip and (large only) reset.
// Its settings side picks the focus and break lengths, kept in the tile's own settings.
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Time/PomodoroCycle.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include "Widgets/Kit/TileSettingsView.h"
#include "Widgets/Kit/TileView.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class TileSymbolButton;
struct Theme;

struct PomodoroWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
    // The phase's colour and symbol.
    static QColor phaseColor(PomodoroCycle::Mode mode, const Theme& theme);
    static QString phaseSymbol(PomodoroCycle::Mode mode);
};

class PomodoroView : public TileView {
    Q_OBJECT
public:
    PomodoroView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                 QWidget* parent = nullptr);

    PomodoroCycle& cycle() { return *cycle_; }
    TileSymbolButton* playPauseButton() const { return playPause_; }
    TileSymbolButton* skipButton() const { return skip_; }
    // Null on the wide size.
    TileSymbolButton* resetButton() const { return reset_; }

protected:
    void themeChanged() override { refresh(); }
    void instanceChanged() override { cycle_->setInstance(instance()); }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void paintLarge(QPainter& p, const Theme& theme);
    void paintWide(QPainter& p, const Theme& theme);
    QRectF dialRect() const;

    std::shared_ptr<PomodoroCycle> cycle_;
    TileSymbolButton* playPause_;
    TileSymbolButton* skip_;
    TileSymbolButton* reset_ = nullptr;
};

// The settings side: "Pomodoro Settings" and the focus and break pickers. A pick sets the option
// in a copy of the instance (making the settings map when there is none) and commits it once.
class PomodoroSettingsView : public TileSettingsView {
    Q_OBJECT
public:
    PomodoroSettingsView(const TileContext& env, WidgetInstance instance, WidgetDefinition::Commit commit,
                         QWidget* parent = nullptr);
    QComboBox* focusPicker() const { return focus_; }
    QComboBox* breakPicker() const { return break_; }
    // The instance as last written.
    const WidgetInstance& written() const { return written_; }

private:
    QComboBox* addMinutesPicker(const QString& label, const char* key, qint64 fallback,
                                const std::vector<std::pair<QString, int>>& choices);

    WidgetInstance written_;
    WidgetDefinition::Commit commit_;
    QComboBox* focus_;
    QComboBox* break_;
};
