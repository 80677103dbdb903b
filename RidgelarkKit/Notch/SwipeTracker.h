#pragma once
#include <QObject>
#include <optional>

// Turns scroll deltas of one trackpad gesture into at most one swipe. Gestures come with their
// phases where the platform reports them; where it does not, a pause of kGesturePauseMs between
// events ends one gesture and the next event begins a new one.
class SwipeTracker : public QObject {
    Q_OBJECT
public:
    enum class Phase { none, began, changed, ended, cancelled, momentum };
    enum class Direction { left, right, up, down };
    static constexpr double kThreshold = 28.0;
    static constexpr long long kGesturePauseMs = 150;

    // What to do with an event: consumed by the tracker, or handed on to the base class.
    enum class Disposition { consumed, passOn };

    // A phased event (Began/Changed/Ended/Cancelled; None and Momentum are passed on).
    Disposition handlePhased(Phase phase, double dx, double dy);
    // A trackpad event without a phase at time `ms`: segmented by pauses.
    Disposition handleUnphased(double dx, double dy, long long ms);


    double accumX() const { return accumX_; }
    double accumY() const { return accumY_; }
    bool fired() const { return fired_; }

signals:
    void swiped(SwipeTracker::Direction direction);

private:
    void reset();
    void evaluate();

    double accumX_ = 0;
    double accumY_ = 0;
    bool fired_ = false;
    std::optional<long long> lastUnphasedMs_;
};
