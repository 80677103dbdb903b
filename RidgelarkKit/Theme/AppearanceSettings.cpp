#include "Theme/AppearanceSettings.h"

#include "Theme/Glass.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// The screen number of $DISPLAY (":0.1" → 1), 0 when it names none.
int defaultScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int n = display.mid(dot + 1).toInt(&ok);
    return ok && n >= 0 ? n : 0;
}

bool x11CompositorRunning(xcb_connection_t* c)
{
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber());
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t a = atom->atom;
    free(atom);
    if (a == XCB_ATOM_NONE) // nobody ever named the selection
        return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}

} // namespace

AppearanceSettings& AppearanceSettings::instance()
{
    static AppearanceSettings* settings = new AppearanceSettings();
    return *settings;
}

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

bool AppearanceSettings::detectCompositor()
{
    if (!qGuiApp)
        return false;
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    if (platform != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    return c && x11CompositorRunning(c);
}

bool AppearanceSettings::compositorAvailable()
{
    if (compositorOverride_)
        return *compositorOverride_;
    if (!compositor_)
        compositor_ = detectCompositor();
    return *compositor_;
}

void AppearanceSettings::refreshCompositorAvailability()
{
    const bool before = compositorAvailable();
    compositor_ = detectCompositor();
    if (compositorAvailable() != before)
        emit compositorAvailableChanged();
}

void AppearanceSettings::overrideCompositorAvailability(std::optional<bool> available)
{
    const bool before = compositorAvailable();
    compositorOverride_ = available;
    if (compositorAvailable() != before)
        emit compositorAvailableChanged();
}

GlassContext AppearanceSettings::glassContext()
{
    return GlassContext{reduceTransparency_, compositorAvailable()};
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
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}
