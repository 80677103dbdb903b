#pragma once
#include <QByteArray>
#include <QString>

// Which of Qt's platforms the program runs on, chosen before the application object is made.
// The panel needs what only X11 gives a client: a position of its own, the dock type and a place
// above other windows. A Wayland client gets none of these, so in a Wayland session that offers an
// X server (XWayland, $DISPLAY) the program runs on xcb through it; where $DISPLAY names no X server
// that answers, Qt falls back to the compositor itself (its Wayland platform).
namespace SessionPlatform {

struct Environment {
    QByteArray sessionType;    // XDG_SESSION_TYPE
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray display;        // DISPLAY
    QByteArray qpaPlatform;    // QT_QPA_PLATFORM
};

enum class Choice {
    qtDefault,     // not a Wayland session, or the user chose a platform: Qt decides
    xcb,           // a Wayland session with an X server: through XWayland, else the compositor
    waylandNative, // a Wayland session without one: Qt's default, and the compositor places the panel
};

bool isWaylandSession(const Environment& env);
Choice choose(const Environment& env);

// The platform list handed to Qt for the xcb choice: X11 first, the compositor when no X server
// answers at $DISPLAY.
QByteArray xcbFirst();

// The line written to standard error once when the panel runs as a Wayland window (Qt's platform
// `platformName`, for the session's variables `env`); empty on any other platform.
QString waylandNativeNote();
QString noteFor(const Environment& env, const QString& platformName);

// Applies the choice for the session's variables `env`: for xcb it names the platforms for Qt and
// returns true, and `restore()` must follow once the application object exists, so programs started from
// the panel keep the session's own choice.
bool applyBeforeApplication(const Environment& env);
void restore();

} // namespace SessionPlatform
