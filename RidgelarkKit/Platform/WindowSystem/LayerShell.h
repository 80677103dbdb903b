#pragma once
// The panel as a layer surface, where the Wayland compositor offers layer shell
// (zwlr_layer_shell_v1: KWin, sway and other wlroots compositors). Such a surface stays above
// every window in the overlay layer, hangs from the top edge of its output, reserves no room and
// takes the keyboard only when asked to; the compositor tells it exactly when the pointer enters
// and leaves its input region, which is the window's shape.
//
// Qt's Wayland platform gives a window no shell role at all when the window carries
// Qt::BypassWindowManagerHint and QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT is set: Qt then draws
// into a bare wl_surface, and this facility gives that surface the layer role itself, over its
// own registry and event queue on Qt's connection. Qt is asked first whether it honours the
// switch (asking for a second role ends the connection); where it does not, the panel stays an
// ordinary window. Qt's Wayland objects are reached through the platform's native interface (its
// "wl_display", "surface" and "output" resources, the same throughout Qt 6): QPlatformNativeInterface,
// declared in a private header of Qt's Gui module (qt6-base-private-dev). Qt's public
// QNativeInterface gives the display from Qt 6.5 on, but neither a window's surface nor a screen's
// output. A build without that header has no layer surface: supported() is false and the program
// runs as it does where the compositor offers no layer shell. Qt's Wayland module's own private
// headers are never used; the protocol code comes from wayland-scanner.
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>

class QWidget;

namespace LayerShell {

// The process variable that has Qt leave a window with Qt::BypassWindowManagerHint without a
// shell role.
inline constexpr const char* kBypassVariable = "QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT";

// The protocol's anchor bits.
enum Anchor : uint32_t { top = 1, bottom = 2, left = 4, right = 8 };

// Where a layer surface goes so that it lies where Qt placed its window.
struct Placement {
    uint32_t anchor = Anchor::top;
    int marginTop = 0;
    int marginLeft = 0;
    QSize size;
    bool operator==(const Placement&) const = default;
};

// For a window at `windowQt` on the output `screenQt` (both in Qt's coordinates): hung from the
// top edge at the window's distance from it; a window centred on the output (to the pixel the
// compositor rounds to) is left to the compositor to centre, any other is held to the left edge
// at its distance from it.
Placement placementFor(const QRect& screenQt, const QRect& windowQt);

// Where a dialog of the panel of `size` goes on the output `screenQt`: centred over the panel's
// window `panelQt` (over the output where that is no rectangle), and kept on the output, its top
// left corner winning where it is larger.
QPoint dialogPlaceFor(const QRect& screenQt, const QRect& panelQt, const QSize& size);

// Whether this build can make a window a layer surface (it found Qt's native interface header).
bool supported();

// Whether the compositor that `waylandDisplay` names (as WAYLAND_DISPLAY does: a socket name in
// the runtime folder or a path; empty: "wayland-0") answers and offers layer shell. Connects for
// the question and leaves again; called before the application object exists.
bool offeredAt(const QByteArray& waylandDisplay);

// Whether the program runs on Qt's Wayland platform with layer shell offered (the choice made
// before the application started, see App/SessionPlatform).
bool inUse();
void setInUse(bool on);

// Makes the top-level `panel` a layer surface from now on, each time its window is shown. Call
// before its window is created; the window takes Qt::BypassWindowManagerHint. No-op unless
// inUse(); where Qt gives such a window a shell role of its own all the same, nothing is changed,
// the log says so and inUse() turns false.
void attach(QWidget* panel);

// Makes `dialog`, a top-level dialog of the panel's window, a layer surface of its own each time it
// is shown, while the panel is one (no window manager would stack an ordinary window over the
// panel, and a layer surface can be no window's parent): in the overlay layer over the panel,
// placed by dialogPlaceFor(), taking the keyboard for as long as it shows; when it goes, the
// compositor hands the keyboard back to the window that had it. Call before its window is created;
// no-op unless inUse(). The dialog's own menus and lists open as its popups.
void attachDialog(QWidget* dialog);

// A point on the screen (as the compositor and other programs give it) in Qt's coordinates of
// our windows, where a window that opens there as a popup of the layer surface shows at that
// point. The point itself while no window is a layer surface.
QPoint fromScreen(const QPoint& point);

// Whether the layer surface of `window` takes the keyboard: asked for while a text control in
// it holds the keyboard, given back when it lets go. Returns false when `window` is no layer
// surface.
bool setKeyboardWanted(QWidget* window, bool wanted);

} // namespace LayerShell
