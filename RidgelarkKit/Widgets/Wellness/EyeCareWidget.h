#pragma once
// The eye-care tile ("eye_care"): a 20-20-20 routine. Once started it counts down 20 minutes of
// work, then a 20-second break that opens with the alert sound and "Look away!", then the next
// work period, until stopped. Remaining times come from end dates, so late ticks do not drift.
// A placed tile's routine lives in the tile state store and runs on while the panel is closed.
#include "Theme/Spring.h"
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QDateTime>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Time/Scheduler.h"
#include "Widgets/Kit/PhaseClock.h"

// The routine's state and transitions, driven by ticks with the current time.
class EyeCareSchedule {
public:
    static constexpr double kWorkDuration = 1200;
    static constexpr double kBreakDuration = 20;
    using Clock = std::function<QDateTime()>;

    // `alert` runs once at the start of every break.
    EyeCareSchedule(Clock clock, std::function<void()> alert);

    bool isTracking() const { return tracking_; }
    bool isBreaking() const { return breaking_; }
    bool isIdle() const { return !tracking_ && !breaking_; }
    double workTimeRemaining() const { return workRemaining_; }
    double breakTimeRemaining() const { return breakRemaining_; }
    qint64 completedBreaks() const { return completed_; }
    // The break's remaining time on a break, else the work's.
    double shownRemaining() const { return breaking_ ? breakRemaining_ : workRemaining_; }
    // 1 when idle, falling toward 0 while a period runs.
    double progress() const;
    QString statusText() const;

    void toggleTracking();
    void tick();
    void skipBreak();
    // The end of the running work period or break; nullopt while idle.
    std::optional<QDateTime> nextChange() const;
    // Runs after every start, stop and change between work and break.
    void setStateObserver(std::function<void()> observer) { observer_ = std::move(observer); }

    // "19m" from a minute on, else "59s"; negative times show as zero.
    static QString shortTime(double seconds);
    // "%02d:%02d" of minutes and seconds.
    static QString formatTime(double seconds);

private:
    void startTracking();
    void startBreak();
    void endBreak();
    void stopAll();
    QDateTime now() const;
    void notify();

    Clock clock_;
    std::function<void()> alert_;
    std::function<void()> observer_;
    bool tracking_ = false;
    bool breaking_ = false;
    double workRemaining_ = kWorkDuration;
    double breakRemaining_ = kBreakDuration;
    std::optional<QDateTime> workEnd_;
    std::optional<QDateTime> breakEnd_;
    qint64 completed_ = 0;
};

struct EyeCareWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class EyeCareView : public TileView {
    Q_OBJECT
public:
    EyeCareView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                QWidget* parent = nullptr);
    ~EyeCareView() override;

    EyeCareSchedule& schedule() { return *schedule_; }
    const TileTaps& taps() const { return taps_; }
    bool ticking() const { return timer_ != nullptr; }
    // Whether the eye swells (running, with motion) or the break pulses (large, with motion).
    bool pulsing() const;
    // How far the eye has come from its look before the last change between work and break
    // (0 at the change, 1 settled; the spring may overshoot 1).
    double eyeChange() const { return eyeChange_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void appeared() override;
    void disappeared() override;

private:
    void paintEye(QPainter& p, const QRectF& rect, double size, const QColor& tint);
    // Springs the eye to its new look when a break starts or ends while the tile is shown.
    void followBreak();
    // Schedules the next tick for when what the tile shows changes next; none while idle or hidden.
    void armTick();

    // The instance's routine from the tile state store, or the view's own.
    std::shared_ptr<EyeCareSchedule> schedule_;
    TileTaps taps_;
    std::unique_ptr<ScheduledWork> timer_;
    PhaseClock motion_; // the eye's swell and the break's pulse
    bool breaking_ = false; // the look the eye springs to
    double eyeChange_ = 1;
    SpringAnimator eyeSpring_{env().appearance};
};
