#pragma once

#include <QByteArray>
#include <QRect>
#include <cstdint>
#include <array>
#include <functional>
#include <vector>

class QObject;
class QRegion;
class QWidget;
struct xcb_connection_t;

// Small helpers over the X server for what Qt does not expose. Each is a no-op when the program
// does not run on X11.
namespace X11 {
// Qt's connection to the X server, or null when the program does not run on X11.
xcb_connection_t* connection();
// Whether an X server answers at `display` (a display name as DISPLAY holds it; empty: none).
// Connects for the question and leaves again; needs no application object.
bool serverAnswersAt(const QByteArray& display);
// The atom called `name`; 0 when there is no answer, or when `onlyIfExists` and nobody named it
// yet (otherwise the server creates it).
uint32_t atom(xcb_connection_t* c, const char* name, bool onlyIfExists = false);
// The root window of the display's first screen (0 when it has none).
uint32_t rootWindow(xcb_connection_t* c);
// Sends the window manager the EWMH request `type` about `window` (a client message to the root
// window, format 32, with the five data words), and flushes.
void askWindowManager(xcb_connection_t* c, uint32_t window, const char* type, std::array<uint32_t, 5> data);
// Whether a compositing manager owns the _NET_WM_CM_S<n> selection of $DISPLAY's screen.
bool compositingManagerRunning(xcb_connection_t* c);
// Marks an unmapped top-level window as a dock shown on all desktops, above others and outside
// the taskbar and pager (EWMH).
void makeStickyAboveSkipTaskbar(QWidget* window);
// Whether the window manager itself holds a bar at the top of the screen: the work area
// (_NET_WORKAREA) starts below the top of the root window, yet no top-level window reserves that
// room with a strut (_NET_WM_STRUT_PARTIAL or _NET_WM_STRUT). Such a bar is drawn by the window
// manager and kept above every window, docks included; bars of dock programs are not.
bool topBarHeldByWindowManager();
// Whether the X server is XWayland, the X server of a Wayland session: the session says it is
// Wayland, or the server names its outputs XWAYLAND<n>. False off X11.
bool throughXWayland();
// Whether any pointer button is held down right now, also for presses in other programs' windows.
// Falls back to Qt's knowledge of this program's buttons off X11.
bool anyMouseButtonPressed();
// Whether the X server has the pointer inside `window` (or a window within it), as its crossing
// events tell: under XWayland also where it lost the pointer to a Wayland window without saying
// so. False off X11.
bool pointerWithin(uint32_t window);
// Where the compositor announces that it blurs what lies behind a window (it names
// _KDE_NET_WM_BLUR_BEHIND_REGION on the root window), asks it to blur behind `region` of the
// top-level `window` (in the window's coordinates). Elsewhere, and for an empty region, the
// window asks for no blur. The announcement is read once and then followed, so a call costs no
// trip to the server.
void setBlurBehind(QWidget* window, const QRegion& region);
// Calls `onChange` (on the main thread) whenever the compositor starts or stops offering blur
// (its announcement on the root window comes or goes). The watcher lives as long as `context`.
void watchBlurOffer(QObject* context, std::function<void()> onChange);
// Whether a window manager runs that takes restack requests (_NET_RESTACK_WINDOW).
bool windowManagerRestacks(xcb_connection_t* c);
// Asks the window manager to put the mapped top-level `window` above its siblings, as a pager
// would (EWMH _NET_RESTACK_WINDOW; window managers honour it where they may refuse a program's
// own restack request, or grant it only with a mark that the window demands attention). Returns
// false, asking nothing, where no window manager takes the request.
bool restackAbove(QWidget* window);
// Calls `onCovered` (on the main thread) when another program's window comes to lie over part
// of the shown top-level `window`: restacked or mapped above it (ConfigureNotify, MapNotify), or
// reported by the server as obscuring it (VisibilityNotify). Windows the window manager keeps
// above it no matter what (the same ones still there after the last call) are not reported
// again. The watcher lives as long as `window`.
void watchCovering(QWidget* window, std::function<void()> onCovered);
// A window stacked above the panel as the covering watch sees it: a child of the root (a window
// manager's frame, or a window nobody reparented).
struct StackedWindow {
    uint32_t id = 0;
    bool viewable = true;
    bool overrideRedirect = false; // menus and tooltips
    bool inputOutput = true;
    QRect rect; // in root coordinates, border included
};
// Whether the X client whose resource ids the server handed out as `idBase` and `idMask`
// created `window`. Every id a client creates lies in its own range.
bool createdBy(uint32_t window, uint32_t idBase, uint32_t idMask);
// Of the windows `above` the panel (lowest first), those that lie over part of `own`: viewable,
// input-output, not override-redirect, overlapping, and not the program's own. A window is the
// program's own when the program created it (`idBase`, `idMask`) or created the client window
// that `clientOf` finds in it (the one the window manager marked with WM_STATE; 0 for none; asked
// only of windows that would otherwise count); a window that
// merely holds one of the program's windows further down (a bar with the program's tray icon)
// is not. Sorted by id.
std::vector<uint32_t> coveringWindows(const QRect& own, const std::vector<StackedWindow>& above, uint32_t idBase,
                                      uint32_t idMask, const std::function<uint32_t(uint32_t)>& clientOf);
// Keeps the window manager's mark that the shown top-level `window` demands attention off it:
// whenever the window's _NET_WM_STATE gains _NET_WM_STATE_DEMANDS_ATTENTION, the window manager
// is asked to take it away again (as a pager asks). A window manager marks a dock that was mapped
// beside the active window, or whose raise it did not grant, although the panel never asks to be
// noticed. The watcher lives as long as `window`.
void neverDemandAttention(QWidget* window);
// Calls `onSwitch` (on the main thread) whenever the current desktop changes. The watcher lives
// as long as `context`.
void watchDesktopSwitches(QObject* context, std::function<void()> onSwitch);
}
