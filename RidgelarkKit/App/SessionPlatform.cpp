#include "App/SessionPlatform.h"

#include "Platform/Desktop/ScreenDescriptor.h"
#include "Platform/Process/ProcessVariables.h"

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

QByteArray xcbFirst()
{
    return QByteArrayLiteral("xcb;wayland");
}

QString waylandNativeNote()
{
    return QStringLiteral("Ridgelark: this Wayland session has no X server (DISPLAY is not set), so the panel runs "
                          "as a Wayland window and the compositor decides where it goes.");
}

QString noteFor(const Environment& env, const QString& platformName)
{
    if (!isQtWaylandPlatform(platformName))
        return {};
    if (!env.qpaPlatform.isEmpty())
        return QStringLiteral("Ridgelark: Qt's Wayland platform was chosen (QT_QPA_PLATFORM=%1), so the panel runs as a "
                              "Wayland window and the compositor decides where it goes.")
            .arg(QString::fromLocal8Bit(env.qpaPlatform));
    if (env.display.isEmpty())
        return waylandNativeNote();
    return QStringLiteral("Ridgelark: no X server answers at DISPLAY=%1, so the panel runs as a Wayland window and the "
                          "compositor decides where it goes.")
        .arg(QString::fromLocal8Bit(env.display));
}

bool applyBeforeApplication(const Environment& env)
{
    if (choose(env) != Choice::xcb)
        return false;
    ProcessVariables::set("QT_QPA_PLATFORM", xcbFirst());
    return true;
}

void restore()
{
    ProcessVariables::unset("QT_QPA_PLATFORM");
}

} // namespace SessionPlatform
