#pragma once
// The audio visualizer tile ("audio"): the microphone's last 14 levels as bars growing up and
// down from the tile's middle line. While nothing is measured it shows the waveform symbol and
// the "Enable microphone" button. The tile is a client of the level store while it is shown, so
// the microphone is open only while such a tile is on screen; a gallery preview opens nothing.
#include "Theme/Spring.h"
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QList>
#include <QRectF>

struct AudioVisualizerWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class AudioVisualizerView : public TileView {
    Q_OBJECT
public:
    AudioVisualizerView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                        QWidget* parent = nullptr);
    ~AudioVisualizerView() override;

    static constexpr double kBarSpacing = 3;
    static constexpr double kMinimumBarHeight = 3;
    // The bars for `levels` in a content area of `size`: equal widths sharing the row, each
    // max(level × height, 3) high and centred on the middle line.
    static QList<QRectF> barRects(const QList<double>& levels, const QSizeF& size);

    const TileTaps& taps() const { return taps_; }
    // The bar levels as drawn: a new level is reached over 0.08 s while the tile is shown.
    const QList<double>& shownLevels() const { return shown_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void appeared() override;
    void disappeared() override;

private:
    bool measuring() const;
    void followLevels();

    TileTaps taps_;
    bool client_ = false;
    QList<double> shown_, from_, target_;
    SpringAnimator barMotion_{env().appearance};
};
