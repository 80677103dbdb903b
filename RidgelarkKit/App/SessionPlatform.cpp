#include "App/SessionPlatform.h"

#include "Platform/WindowSystem/LayerShell.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Platform/WindowSystem/X11.h"
#include "Platform/Process/ProcessVariables.h"

#include <QByteArrayList>
#include <utility>

namespace SessionPlatform {

namespace {

bool& platformSetHere()
{
    static bool set = false;
    return set;
}

} // namespace

bool isWaylandSession(const Environment& env)
{
    return env.sessionType == "wayland" || !env.waylandDisplay.isEmpty();
}

bool asksForWayland(const QByteArray& qpaPlatform)
{
    // Qt takes the entries of a list in turn, each a plugin's name with its options after colons.
    const QByteArray first = qpaPlatform.split(';').constFirst().split(':').constFirst().trimmed();
    return first.startsWith("wayland");
}

Choice choose(const Environment& env, const Answers& answers)
{
    if (!isWaylandSession(env))
        return Choice::qtDefault;
    if (!env.qpaPlatform.isEmpty())
        return asksForWayland(env.qpaPlatform) && answers.layerShell ? Choice::layerShell : Choice::qtDefault;
    if (answers.layerShell)
        return Choice::layerShell;
    return answers.xServer ? Choice::xcb : Choice::waylandNative;
}

Answers ask(const Environment& env)
{
    Answers answers;
    if (!isWaylandSession(env) || (!env.qpaPlatform.isEmpty() && !asksForWayland(env.qpaPlatform)))
        return answers;
    // A build that cannot make a layer surface runs as where the compositor offers none.
    answers.layerShell = LayerShell::supported() && LayerShell::offeredAt(env.waylandDisplay);
    if (!answers.layerShell && env.qpaPlatform.isEmpty())
        answers.xServer = X11::serverAnswersAt(env.display);
    return answers;
}

QByteArray platformsFor(Choice choice)
{
    switch (choice) {
    case Choice::xcb: return QByteArrayLiteral("xcb");
    case Choice::layerShell:
    case Choice::waylandNative: return QByteArrayLiteral("wayland");
    case Choice::qtDefault: break;
    }
    return {};
}

QString waylandNativeNote()
{
    return QStringLiteral("Ridgelark: this Wayland session has no X server (DISPLAY is not set), so the panel runs "
                          "as a Wayland window and the compositor decides where it goes.");
}

QString noteFor(const Environment& env, const QString& platformName, Choice choice)
{
    if (!isQtWaylandPlatform(platformName) || choice == Choice::layerShell)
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

Choice applyBeforeApplication(const Environment& env)
{
    const Choice choice = choose(env, ask(env));
    if (choice == Choice::qtDefault)
        return choice;
    // A Wayland platform the user named (wayland-egl, or a list that tries Wayland first) is
    // Qt's to load as asked: it answers, as the compositor did.
    platformSetHere() = env.qpaPlatform.isEmpty();
    if (platformSetHere())
        ProcessVariables::set("QT_QPA_PLATFORM", platformsFor(choice));
    // Qt looks at it each time it shows a window: it stays for the program's life.
    if (choice == Choice::layerShell)
        ProcessVariables::set(LayerShell::kBypassVariable, "1");
    return choice;
}

void restore()
{
    if (std::exchange(platformSetHere(), false))
        ProcessVariables::unset("QT_QPA_PLATFORM");
}

} // namespace SessionPlatform
