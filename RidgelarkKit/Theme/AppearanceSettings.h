#pragma once
// Process-wide appearance switches that views read while they draw: the accessibility wishes
// (reduce transparency, reduce motion) and whether a compositor shows translucent windows.
// Main thread only.
#include <QObject>
#include <QPalette>
#include <optional>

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

    // Whether translucent windows show what lies behind them: on X11 while some client owns the
    // _NET_WM_CM_S<screen> selection, always under Wayland, never on other platforms (offscreen).
    // Found once on first use; refreshCompositorAvailability() asks again.
    bool compositorAvailable();
    void refreshCompositorAvailability();
    // Tests and the render harness decide it themselves; nullopt asks the display again.
    void overrideCompositorAvailability(std::optional<bool> available);

    // What the glass backdrops need to know, as of now.
    GlassContext glassContext();

    // The dark palette of the program's menus, dialogs and tooltips.
    static QPalette darkPalette();

    // The platform's answer without caching.
    static bool detectCompositor();

signals:
    void reduceTransparencyChanged();
    void reduceMotionChanged();
    void compositorAvailableChanged();

private:
    AppearanceSettings() = default;
    bool reduceTransparency_ = false;
    bool reduceMotion_ = false;
    std::optional<bool> compositor_;
    std::optional<bool> compositorOverride_;
};
