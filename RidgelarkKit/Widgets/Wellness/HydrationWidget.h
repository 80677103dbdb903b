#pragma once
// The hydration tile ("hydration"): glasses of water drunk today against a goal of 8, drawn as a
// glass that fills with a moving wave on its surface. A placed tile's count is kept per day (see
// WellnessStateStore); a gallery preview counts for itself.
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QDateTime>
#include <QPainterPath>
#include <QVariantAnimation>
#include <functional>
#include <memory>

#include "Platform/Time/Scheduler.h"

class UserDefaults;

// The count, the goal, the pulse flag of an accepted add and the day the count belongs to.
class HydrationCounter {
public:
    // The present as local time (in the user's zone): its date is the day the count belongs to.
    using Clock = std::function<QDateTime()>;
    // `changed` runs after the pulse flag clears (delayed; bound to the counter).
    HydrationCounter(Scheduler& scheduler, Clock clock, std::function<void()> changed = {});
    ~HydrationCounter();

    qint64 glasses() const { return glasses_; }
    qint64 goal() const { return goal_; }
    bool addPulse() const { return pulse_; }
    // glasses / max(goal, 1), at most 1.
    double progress() const;
    // The whole part of progress × 100.
    int percent() const;

    // One glass more while below the goal; raises the pulse for 0.5 s.
    bool addGlass();
    void removeGlass();
    // Clears the count when a new day has begun since the day it belongs to.
    void checkDayReset();
    // Takes today's count saved under `key` (a count of an earlier day is not today's) and saves
    // the count with its day there on every change from now on. `defaults` must outlive the counter.
    void keepIn(UserDefaults& defaults, const QString& key);

private:
    QDateTime startOfToday() const;
    void save();

    Scheduler& scheduler_;
    Clock clock_;
    std::function<void()> changed_;
    qint64 glasses_ = 0;
    qint64 goal_ = 8;
    bool pulse_ = false;
    QDateTime lastReset_;
    std::vector<std::unique_ptr<ScheduledWork>> pulseClears_;
    UserDefaults* defaults_ = nullptr;
    QString key_;
};

namespace WaveShape {
// The wave's closed outline in a rectangle of `size` with its origin at (0, 0): two sine periods
// across the width around the middle line, sampled every point, closed along the bottom edge.
QPainterPath path(const QSizeF& size, double offset, double amplitude);
// The outline's corners in order: the start on the middle line, the samples, the two bottom
// corners (the figure then closes back to the start).
QList<QPointF> outline(const QSizeF& size, double offset, double amplitude);
} // namespace WaveShape

struct HydrationWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
    static QColor water(double opacity = 1);
    static QColor lightWater(double opacity = 1);
};

class HydrationView : public TileView {
    Q_OBJECT
public:
    HydrationView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                  QWidget* parent = nullptr);
    ~HydrationView() override;

    HydrationCounter& counter() { return *counter_; }
    const TileTaps& taps() const { return taps_; }
    bool waveRunning() const { return wave_.state() == QAbstractAnimation::Running; }
    // The band a step of the wave repaints (empty while no wave is drawn).
    QRect waveRect() const { return waveRect_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void appeared() override;
    void disappeared() override;

private:
    void paintGlass(QPainter& p, const QRectF& frame);
    void paintGlass(QPainter& p, const QRectF& frame, bool tappable);
    void updateWave();
    void waveStep(double phase);
    void add();

    // The instance's counter from the tile state store, or the view's own.
    std::shared_ptr<HydrationCounter> counter_;
    TileTaps taps_;
    QVariantAnimation wave_;
    QVariantAnimation pulse_;
    bool shown_ = false;
    QRectF glassFrame_;
    QRect waveRect_;
    double paintedPhase_ = 0;
};
