#pragma once
#include <QByteArray>
#include <QString>

// Which of Qt's platforms the program runs on, chosen before the application object is made.
// The panel needs what only X11 gives a client: a position of its own, the dock type and a place
// above other windows. A Wayland client gets none of these, so in a Wayland session that offers an
// X server (XWayland, $DISPLAY) the program runs on xcb through it.
namespace SessionPlatform {

struct Environment {
    QByteArray sessionType;    // XDG_SESSION_TYPE
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray display;        // DISPLAY
    QByteArray qpaPlatform;    // QT_QPA_PLATFORM
};

enum class Choice {
    qtDefault,     // not a Wayland session, or the user chose a platform: Qt decides
    xcb,           // a Wayland session with an X server: through XWayland
    waylandNative, // a Wayland session without one: Qt's default, and the compositor places the panel
};

bool isWaylandSession(const Environment& env);
Choice choose(const Environment& env);

// The line written to standard error once when the panel has to run as a Wayland window.
QString waylandNativeNote();

// Applies the choice for the session's variables `env`: for xcb it names the platform for Qt and
// returns true, and `restore()` must follow once the application object exists, so programs started from
// the panel keep the session's own choice. For a Wayland-native start it writes the note.
bool applyBeforeApplication(const Environment& env);
void restore();

} // namespace SessionPlatform
