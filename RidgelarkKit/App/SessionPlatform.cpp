#include "App/SessionPlatform.h"

#include <QtGlobal>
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

bool applyBeforeApplication()
{
    const Environment env{qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                          qgetenv("QT_QPA_PLATFORM")};
    switch (choose(env)) {
    case Choice::qtDefault: return false;
    case Choice::waylandNative:
        std::fprintf(stderr, "%s\n", waylandNativeNote().toLocal8Bit().constData());
        return false;
    case Choice::xcb: qputenv("QT_QPA_PLATFORM", "xcb"); return true;
    }
    return false;
}

void restore()
{
    qunsetenv("QT_QPA_PLATFORM");
}

} // namespace SessionPlatform
