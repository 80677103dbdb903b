#include "App/SessionPlatform.h"

#include "Platform/ProcessVariables.h"

#include <cstdio>

namespace SessionPlatform {

bool isWaylandSession(const Environment& env)
{
    return env.sessionType == "wayland" || !env.waylandDisplay.isEmpty();
}

Choice choose(const Environment& env)
{
    if (!env.qpaPlatform.isEmpty() || !isWaylandSession(env))
        return Choice::qtDefault;
    return env.display.isEmpty() ? Choice::waylandNative : Choice::xcb;
}

QString waylandNativeNote()
{
    return QStringLiteral("Ridgelark: this Wayland session has no X server (DISPLAY is not set), so the panel runs "
                          "as a Wayland window and the compositor decides where it goes.");
}

bool applyBeforeApplication(const Environment& env)
{
    switch (choose(env)) {
    case Choice::qtDefault: return false;
    case Choice::waylandNative:
        std::fprintf(stderr, "%s\n", waylandNativeNote().toLocal8Bit().constData());
        return false;
    case Choice::xcb: ProcessVariables::set("QT_QPA_PLATFORM", "xcb"); return true;
    }
    return false;
}

void restore()
{
    ProcessVariables::unset("QT_QPA_PLATFORM");
}

} // namespace SessionPlatform
