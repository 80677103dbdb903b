#pragma once
// One spring for every animation that names a response and a damping fraction.
#include "Theme/FrameClock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <functional>

class AppearanceSettings;

namespace Spring {
// Progress 0 → 1 of a spring at `seconds` after its start (it may overshoot 1 when underdamped).
double progress(double response, double damping, double seconds);
// How long the spring takes to settle within 0.1 % of its target.
double settleSeconds(double response, double damping);
// How long a spring over `distance` pixels keeps moving visibly: until what is left of its way,
// overshoot included, stays under `tolerance` pixels; never longer than settleSeconds().
double settleSeconds(double response, double damping, double distance, double tolerance);
}

// Drives a value from one number to another along the spring, calling `apply` on every frame and
// once with the final value. With reduced motion (as `appearance` says when the motion starts; none
// means full motion) the final value is applied at once. Its timer wakes
// only for the frames it applies: a change of known size sleeps until the value has moved half a
// pixel.
class SpringAnimator : public QObject {
    Q_OBJECT
public:
    explicit SpringAnimator(const AppearanceSettings* appearance, QObject* parent = nullptr);
    ~SpringAnimator() override;
    void animate(double from, double to, double response, double damping, std::function<void(double)> apply);
    // The same for a change drawn over `pixels` on screen: the spring ends (with the final value)
    // once the rest of its motion stays under a step (see setStepPixels()), so a small change takes
    // few frames, and a frame is applied only when the value has moved a step since the last.
    void animate(double from, double to, double response, double damping, double pixels,
                 std::function<void(double)> apply);
    // The same along an ease-out curve of the given length instead of a spring.
    void easeOut(double from, double to, double seconds, std::function<void(double)> apply);
    void stop();
    bool isRunning() const { return running_; }
    // The length of the current (or last) motion in milliseconds.
    int durationMs() const { return durationMs_; }
    // The least time between two frames (kFrameMs unless set): a small drawing that moves a few
    // pixels looks as smooth at a slower pace, and each frame repaints the translucent panel.
    void setFrameInterval(int ms) { frameMs_ = std::max(1, ms); }
    int frameInterval() const { return frameMs_; }
    // How far a change of known size moves on screen between two frames, and how close to its end
    // it stops (kStepPixels unless set): a thin line's end moving a pixel at a time looks as
    // smooth as at half a pixel, with half the frames.
    void setStepPixels(double pixels) { stepPixels_ = pixels > 0 ? pixels : kStepPixels; }
    double stepPixels() const { return stepPixels_; }
    // Takes its frames from a shared clock instead of a timer of its own, so they join the frames
    // of other motions due at about the same time (none: its own timer). The clock must outlive
    // the animator.
    void setFrameClock(FrameClock* clock);

    // The frame interval of a motion without a known size on screen.
    static constexpr int kFrameMs = 16;
    static constexpr double kStepPixels = 0.5;

private:
    void start(double seconds);
    void frame();
    void scheduleFrame(int ms);
    // The progress `ms` after the start.
    double progressAt(qint64 ms) const;

    const AppearanceSettings* appearance_;
    QTimer frames_{this};
    QPointer<FrameClock> frameClock_;
    QElapsedTimer clock_;
    int durationMs_ = 0;
    bool running_ = false;
    quint64 run_ = 0; // counts starts and stops, so a step can tell that it ended its own motion
    std::function<void(double)> apply_;
    double from_ = 0, to_ = 0, response_ = 0.3, damping_ = 0.8;
    bool spring_ = true;
    double pixels_ = 0;          // the change's size on screen; infinite: every frame is applied
    double appliedProgress_ = 0; // the progress last applied
    int frameMs_ = kFrameMs;
    double stepPixels_ = kStepPixels;
};
