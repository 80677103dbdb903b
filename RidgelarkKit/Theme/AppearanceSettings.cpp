/*
 * Keeps the two wishes and a cached answer about the compositor, and signals only when a value
 * really changes. The cache is an optional: empty means not asked yet, compositorAvailable() fills
 * it on first read, and refreshCompositorAvailability() empties it and asks again. setCompositor()
 * goes through that same refresh, so readers hear of a new compositor only if the answer differs.
 */
#include "Theme/AppearanceSettings.h"

#include "Theme/FrameClock.h"

#include "Theme/Glass.h"

#include "Platform/WindowSystem/Compositor.h"

AppearanceSettings::AppearanceSettings(QObject* parent) : QObject(parent), frameClock_(new FrameClock(this)) {}

void AppearanceSettings::setReduceTransparency(bool on)
{
    if (reduceTransparency_ == on)
        return;
    reduceTransparency_ = on;
    emit reduceTransparencyChanged();
}

void AppearanceSettings::setReduceMotion(bool on)
{
    if (reduceMotion_ == on)
        return;
    reduceMotion_ = on;
    emit reduceMotionChanged();
}

bool AppearanceSettings::compositorAvailable() const
{
    // A stored false counts as an answer too, so a compositor that is not running is not asked on
    // every paint. No compositor at all also gives false.
    if (!compositorRunning_)
        compositorRunning_ = compositor_ && compositor_->running();
    return *compositorRunning_;
}

void AppearanceSettings::refreshCompositorAvailability()
{
    // The old answer must be read before the reset. If nothing was cached, this asks the present
    // compositor, so normally no signal follows; nobody had read an older value.
    const bool before = compositorAvailable();
    compositorRunning_.reset();
    if (compositorAvailable() != before)
        emit compositorAvailableChanged();
}

void AppearanceSettings::setCompositor(std::shared_ptr<Compositor> compositor)
{
    compositor_ = std::move(compositor);
    refreshCompositorAvailability();
}

GlassContext AppearanceSettings::glassContext() const
{
    return GlassContext{reduceTransparency_, compositorAvailable()};
}

GlassContext AppearanceSettings::glassContext(const AppearanceSettings* settings)
{
    return settings ? settings->glassContext() : GlassContext{false, false};
}

QPalette AppearanceSettings::darkPalette()
{
    QPalette p;
    const QColor text(235, 235, 240), muted(120, 120, 128);
    p.setColor(QPalette::Window, QColor(30, 32, 38));
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(22, 24, 29));
    p.setColor(QPalette::AlternateBase, QColor(36, 38, 45));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(44, 47, 55));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, QColor(44, 47, 55));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 150));
    p.setColor(QPalette::Light, QColor(70, 70, 78));
    p.setColor(QPalette::Mid, QColor(30, 30, 34));
    p.setColor(QPalette::Dark, QColor(20, 20, 24));
    // Must follow the calls above: setColor() without a group sets all groups and would overwrite
    // the muted disabled text.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}
