#pragma once
// The appearance switches that views read while they draw: the accessibility wishes (reduce
// transparency, reduce motion) and whether a compositor shows translucent windows. The store graph
// owns one and hands it to the views; a view handed none draws with the defaults (full motion,
// transparency wanted, no compositor). Main thread only.
#include <QObject>
#include <QPalette>
#include <memory>
#include <optional>

class Compositor;
class FrameClock;
struct GlassContext;

class AppearanceSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY reduceTransparencyChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool compositorAvailable READ compositorAvailable NOTIFY compositorAvailableChanged)
public:
    explicit AppearanceSettings(QObject* parent = nullptr);

    // The same switches read through a pointer that may be null (the defaults then).
    static bool reducesMotion(const AppearanceSettings* settings) { return settings && settings->reduceMotion(); }
    static bool reducesTransparency(const AppearanceSettings* settings)
    {
        return settings && settings->reduceTransparency();
    }
    static GlassContext glassContext(const AppearanceSettings* settings);
    // The frames of the small motions of the views it is handed (a ring's spring, rolling digits),
    // shared so that motions running in the same moment wake and repaint once; null without settings.
    static FrameClock* frameClock(const AppearanceSettings* settings) { return settings ? settings->frameClock_ : nullptr; }

    bool reduceTransparency() const { return reduceTransparency_; }
    void setReduceTransparency(bool on);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

    // Whether translucent windows show what lies behind them, as the compositor handed over by
    // the composition root says (asked once on first use; refreshCompositorAvailability() asks
    // again). Without one there is none.
    bool compositorAvailable() const;
    void refreshCompositorAvailability();
    void setCompositor(std::shared_ptr<Compositor> compositor);

    // What the glass backdrops need to know, as of now.
    GlassContext glassContext() const;

    // The dark palette of the program's menus, dialogs and tooltips.
    static QPalette darkPalette();

signals:
    void reduceTransparencyChanged();
    void reduceMotionChanged();
    void compositorAvailableChanged();

private:
    bool reduceTransparency_ = false;
    bool reduceMotion_ = false;
    std::shared_ptr<Compositor> compositor_;
    mutable std::optional<bool> compositorRunning_;
    FrameClock* frameClock_; // a child
};
