#pragma once
#include <QByteArray>
#include <QString>

// Which of Qt's platforms the program runs on, chosen before the application object is made.
// The panel needs a place of its own above every window. On X11 the window manager gives it one
// (a dock kept above). In a Wayland session whose compositor offers layer shell the panel is a
// layer surface on Qt's Wayland platform (Platform/WindowSystem/LayerShell); elsewhere a Wayland client
// gets no place of its own, so the program runs on X11 through XWayland where an X server answers
// at $DISPLAY, and as an ordinary Wayland window, placed by the compositor, where none does.
// Qt is handed only a platform that answered: it never tries one that is not there. A user who
// names a platform in QT_QPA_PLATFORM gets it; where that is Qt's Wayland platform (first in a
// list) and the compositor offers layer shell, the panel is a layer surface all the same.
namespace SessionPlatform {

struct Environment {
    QByteArray sessionType;    // XDG_SESSION_TYPE
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray display;        // DISPLAY
    QByteArray qpaPlatform;    // QT_QPA_PLATFORM
};

// What answers in the session.
struct Answers {
    bool xServer = false;    // an X server at $DISPLAY
    bool layerShell = false; // a compositor at $WAYLAND_DISPLAY that offers layer shell
};

enum class Choice {
    qtDefault,     // not a Wayland session, or the user chose a platform other than a layer surface: Qt decides
    layerShell,    // the compositor offers layer shell: Qt's Wayland platform, the panel a layer surface
    xcb,           // no layer shell, an X server answers: through XWayland
    waylandNative, // neither: Qt's Wayland platform, and the compositor places the panel
};

bool isWaylandSession(const Environment& env);
// Whether a value of QT_QPA_PLATFORM has Qt try its Wayland platform first.
bool asksForWayland(const QByteArray& qpaPlatform);
Choice choose(const Environment& env, const Answers& answers);
// Asks the session what `choose` needs to know: the compositor whether it offers layer shell,
// and, where it does not, the X server whether it answers.
Answers ask(const Environment& env);

// The platform list handed to Qt for each choice other than qtDefault.
QByteArray platformsFor(Choice choice);

// The line written to standard error once when the panel runs as an ordinary Wayland window (Qt's
// platform `platformName`, for the session's variables `env`); empty on any other platform and
// where the panel is a layer surface.
QString waylandNativeNote();
QString noteFor(const Environment& env, const QString& platformName, Choice choice = Choice::waylandNative);

// Asks the session, makes the choice for its variables `env` and names the platforms for Qt where
// the user named none. Unless it returns qtDefault, `restore()` follows once the application object exists: the
// platform's name was for Qt's start only. What this sets is the program's own: the programs it
// starts get the session's variables as they were before (Platform/Process/Launcher).
Choice applyBeforeApplication(const Environment& env);
void restore();

} // namespace SessionPlatform
