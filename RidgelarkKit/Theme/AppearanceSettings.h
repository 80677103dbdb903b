#pragma once
// Process-wide appearance switches that views read while they draw: the accessibility wishes
// (reduce transparency, reduce motion) and whether a compositor shows translucent windows.
// Main thread only.
#include <QObject>
#include <QPalette>
#include <memory>
#include <optional>

class Compositor;
struct GlassContext;

class AppearanceSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY reduceTransparencyChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool compositorAvailable READ compositorAvailable NOTIFY compositorAvailableChanged)
public:
    static AppearanceSettings& instance();

    bool reduceTransparency() const { return reduceTransparency_; }
    void setReduceTransparency(bool on);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

    // Whether translucent windows show what lies behind them, as the compositor handed over by
    // the composition root says (asked once on first use; refreshCompositorAvailability() asks
    // again). Without one there is none.
    bool compositorAvailable();
    void refreshCompositorAvailability();
    void setCompositor(std::shared_ptr<Compositor> compositor);

    // What the glass backdrops need to know, as of now.
    GlassContext glassContext();

    // The dark palette of the program's menus, dialogs and tooltips.
    static QPalette darkPalette();

signals:
    void reduceTransparencyChanged();
    void reduceMotionChanged();
    void compositorAvailableChanged();

private:
    AppearanceSettings() = default;
    bool reduceTransparency_ = false;
    bool reduceMotion_ = false;
    std::shared_ptr<Compositor> compositor_;
    std::optional<bool> compositorRunning_;
};
