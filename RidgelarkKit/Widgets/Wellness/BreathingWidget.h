#pragma once
// The breathing tile ("breathing"): a guided exercise in one of three patterns. A glowing circle
// grows while breathing in, pulses while holding and shrinks while breathing out; a one-shot timer
// ends each phase. A placed tile's exercise lives in the tile state store and goes on while the
// panel is closed; a gallery preview has its own.
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QColor>
#include <QObject>
#include <QTimer>
#include <memory>

#include "Platform/Time/Scheduler.h"
#include "Widgets/Kit/PhaseClock.h"

enum class BreathPattern { calm, box, fourSevenEight };
enum class BreathPhase { idle, inhale, hold, exhale, holdOut };

// How a change of the circle's values is carried to the screen.
struct BreathAnimation {
    enum class Curve { easeInOut, easeOut, linear, none };
    Curve curve = Curve::none;
    double duration = 0; // seconds of one run
    int repeats = 1;     // 0: forever
    bool autoreverses = false;
    bool operator==(const BreathAnimation&) const = default;
};

// The circle's drawn values.
struct BreathCircle {
    double scale = 0.35;
    double opacity = 0.5;
    double glowRadius = 0;
    bool operator==(const BreathCircle&) const = default;
};

// The phase machine: phases, their timer and the cycle count.
class BreathingMachine : public QObject {
    Q_OBJECT
public:
    explicit BreathingMachine(Scheduler& scheduler, QObject* parent = nullptr);
    ~BreathingMachine() override;

    static QString patternName(BreathPattern pattern);
    static QString phaseLabel(BreathPhase phase);
    static double holdSeconds(BreathPattern pattern);
    static double exhaleSeconds(BreathPattern pattern);
    static QColor phaseColor(BreathPhase phase);

    BreathPhase phase() const { return phase_; }
    BreathPattern pattern() const { return pattern_; }
    bool isActive() const { return active_; }
    qint64 cycleCount() const { return cycles_; }
    // The circle's target values and the animation of the last change.
    const BreathCircle& circle() const { return circle_; }
    const BreathAnimation& animation() const { return animation_; }
    // The orbiting arc turns (360° every 8 s, forever) while the exercise runs.
    bool arcTurning() const { return active_; }

    void toggleBreathing();
    // Ignored while an exercise runs.
    void setPattern(BreathPattern pattern);

signals:
    void changed();

private:
    void startPhase(BreathPhase phase);
    void advancePhase();
    void stopBreathing();

    Scheduler& scheduler_;
    BreathPhase phase_ = BreathPhase::idle;
    BreathPattern pattern_ = BreathPattern::calm;
    bool active_ = false;
    qint64 cycles_ = 0;
    BreathCircle circle_;
    BreathAnimation animation_;
    std::unique_ptr<ScheduledWork> phaseTimer_;
};

struct BreathingWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class BreathingView : public TileView {
    Q_OBJECT
public:
    BreathingView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                  QWidget* parent = nullptr);
    ~BreathingView() override;

    BreathingMachine& machine() { return *machine_; }
    const TileTaps& taps() const { return taps_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void appeared() override;
    void disappeared() override;

private:
    void onChanged();
    void frame();
    void paintCircle(QPainter& p, const QPointF& centre, double d);

    std::shared_ptr<BreathingMachine> machine_;
    TileTaps taps_;
    // Drawn values move toward the machine's targets while the tile is shown.
    BreathCircle from_;
    BreathCircle shown_;
    PhaseClock since_;
    PhaseClock arcClock_;
    QTimer frames_;
};
