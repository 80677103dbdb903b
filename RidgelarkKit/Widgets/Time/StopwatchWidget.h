#pragma once
// The stopwatch tile ("stopwatch"): the elapsed time to the hundredth, start/stop and reset. It
// follows no shared tick: while the stopwatch runs and the tile is shown it looks every 0.05 s and
// redraws its digits alone when the shown hundredths changed; stopped or hidden, nothing runs.
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QTimer>
#include "Widgets/Kit/TileView.h"

#include <QWidget>

class TileSymbolButton;

struct StopwatchWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class StopwatchView : public TileView {
    Q_OBJECT
public:
    StopwatchView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent = nullptr);

    // "%02d:%02d.%02d" of minutes, seconds and hundredths.
    static QString format(double elapsed);
    // The text at this moment.
    QString elapsedText() const;
    bool redrawing() const { return frames_.isActive(); }
    // How many frames have come while it ran (each repaints the digits only if they changed).
    int framesPassed() const { return framesPassed_; }
    // The part of the tile a frame repaints: the digits' line at their widest.
    QRect digitsRect() const { return digitsRect_; }
    TileSymbolButton* startStopButton() const { return startStop_; }
    TileSymbolButton* resetButton() const { return reset_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void appeared() override;
    void disappeared() override;
    void themeChanged() override { refresh(); }

private:
    void refresh();
    void frame();
    QRect digitsRectFor(const QString& text) const;
    void resetStopwatch();
    QRectF textRect() const;

    TileSymbolButton* startStop_;
    TileSymbolButton* reset_;
    QTimer frames_;
    QString shownText_;
    QRect digitsRect_;
    qsizetype digitsLength_ = 0;
    bool shown_ = false;
    int framesPassed_ = 0;
};
