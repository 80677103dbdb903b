#pragma once
// The sound meter tile ("sound_meter"): a generated level meter. While it runs, a 0.08 s timer
// makes 16 new levels from a moving sine wave with noise and the odd spike, and derives a
// decibel figure, a noise label and a falling peak from them. No device is opened. The meter is
// started and stopped by a tap (small) or its button (wide, large), and stops when the tile is
// hidden or destroyed; a gallery preview never runs it.
#include "Theme/Spring.h"
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QColor>
#include <QList>
#include <QTimer>
#include <functional>

class RandomSource;

// The meter's state and its generator; the random source is handed in so a test can fix it.
class SoundMeterModel {
public:
    // A value drawn evenly from [low, high].
    using Random = std::function<double(double low, double high)>;

    static constexpr int kBarCount = 16;
    static constexpr double kRestLevel = 0.05;
    static constexpr double kRestDB = -60;
    static constexpr double kPhaseStep = 0.15;
    static constexpr double kPeakFall = 0.003;
    static constexpr int kStepMilliseconds = 80;

    explicit SoundMeterModel(Random random = seededFrom(nullptr));
    // A generator seeded with a draw from `source`; with a fixed seed without one.
    static Random seededFrom(RandomSource* source);

    const QList<double>& levels() const { return levels_; }
    double peakLevel() const { return peakLevel_; }
    double currentDB() const { return currentDB_; }
    bool isListening() const { return isListening_; }
    double barPhase() const { return barPhase_; }

    void startListening();
    void stopListening();
    // One generator step.
    void updateSimulatedLevels();

    // The figure while listening ("%.0f" of the decibels), "--" otherwise.
    QString dbText() const;
    QColor noiseColor() const { return noiseColor(currentDB_); }
    QString noiseLabel() const { return noiseLabel(currentDB_); }
    // The colour and label of a decibel figure, by n = (dB + 60) / 60, not limited.
    static QColor noiseColor(double db);
    static QString noiseLabel(double db);
    // (dB + 60) / 60 limited to 0…1: the share of the level bar.
    double normalizedLevel() const;
    // A bar's colour by its own level.
    static QColor barColor(double level);
    // Hue 0.35, saturation 0.7, brightness 0.8.
    static QColor meterGreen();

private:
    Random random_;
    QList<double> levels_;
    double peakLevel_ = 0;
    double currentDB_ = kRestDB;
    bool isListening_ = false;
    double barPhase_ = 0;
};

struct SoundMeterWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class SoundMeterView : public TileView {
    Q_OBJECT
public:
    SoundMeterView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                   QWidget* parent = nullptr, SoundMeterModel::Random random = {});
    ~SoundMeterView() override;

    const SoundMeterModel& model() const { return model_; }
    const TileTaps& taps() const { return taps_; }
    bool isGenerating() const { return timer_.isActive(); }
    bool isFadingToRest() const { return fade_ < 1; }
    // Starts when at rest, stops when running.
    void toggle();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void disappeared() override;

private:
    void stop();
    // The bar row: `count` bars of `barWidth`, `spacing` apart, bottom-aligned in a frame of
    // `height` whose left edge is at `left`; the bars centre on each other vertically.
    void paintBars(QPainter& p, double left, double bottom, int count, double barWidth, double spacing,
                   double height) const;
    // What is drawn: the model's values, or on the way back to rest after a stop (ease-out 0.3 s
    // from the last measured values).
    double shownLevel(int i) const;
    double shownDB() const;
    double shownPeak() const;
    void paintSmall(QPainter& p, const QRectF& r);
    void paintWide(QPainter& p, const QRectF& r);
    void paintLarge(QPainter& p, const QRectF& r);

    SoundMeterModel model_;
    TileTaps taps_;
    QTimer timer_;
    // The fade back to rest: the values at the stop and how far the fade has come (1: at rest).
    QList<double> fadeLevels_;
    double fadeDB_ = SoundMeterModel::kRestDB;
    double fadePeak_ = 0;
    double fade_ = 1;
    SpringAnimator fadeMotion_{env().appearance};
};
