#pragma once
// The kitchen timer tile ("timer"): the time left, play/pause and reset, and on the wide size
// quick starts for 5, 15 and 25 minutes. The run itself lives in TimerStore and goes on whatever
// the panel shows; the tile redraws on the shared tick and on the store's changes.
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include "Widgets/Kit/TileView.h"

#include <QWidget>
#include <array>

class TileSymbolButton;
class TileTextButton;

struct TimerWidget {
    static constexpr std::array<int, 3> kPresets{5, 15, 25};
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class TimerView : public TileView {
    Q_OBJECT
public:
    TimerView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent = nullptr);

    // The text shown now: "%02d:%02d" of the time left at the last tick.
    QString timeText() const;
    TileSymbolButton* playPauseButton() const { return playPause_; }
    TileSymbolButton* resetButton() const { return reset_; }
    // Empty on the small size.
    const std::vector<TileTextButton*>& presetButtons() const { return presets_; }

protected:
    void tick(const QDateTime&) override { update(); }
    void themeChanged() override { refresh(); }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void playOrPause();
    void resetTimer();
    QRectF textRect() const;

    TileSymbolButton* playPause_;
    TileSymbolButton* reset_;
    std::vector<TileTextButton*> presets_;
};
