#pragma once
// Other programs' windows, as an EWMH window manager lets a program move them: the active
// window, the work area of its screen (the screen without the desktop's panels) and a request to
// move and resize it. All rectangles are in X's root coordinates (origin top left, y down).
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>

struct ForeignWindow {
    uint32_t id = 0;
    QRect workArea;   // of the screen that holds the window's centre
    QMargins extents; // the window manager's frame around the window (title bar, borders)

    bool operator==(const ForeignWindow&) const = default;
};

class WindowMover {
public:
    virtual ~WindowMover() = default;

    // Whether windows of other programs can be moved: an X server with an EWMH window manager
    // that supports the move request. Under XWayland that reaches the X11 windows only; windows
    // of Wayland programs are out of reach and never listed.
    virtual bool trusted() = 0;
    // The active window of another program. When this program's own panel holds the focus (a
    // click on it may give it), the topmost window of another program that is no dock, no
    // desktop and not minimized; nullopt when there is none. Never one of our own windows.
    // Under XWayland a window manager that names no active window has a Wayland program's
    // window active (or none): nullopt then, and `activeOutOfReach()` says so.
    virtual std::optional<ForeignWindow> activeWindow() = 0;
    // Whether the window the user works in is one this mover cannot reach: under XWayland, the
    // window manager names no active X11 window.
    virtual bool activeOutOfReach() = 0;
    // The height of the first screen; nullopt when no screen is known.
    virtual std::optional<int> firstScreenHeight() = 0;
    // Asks the window manager to put the window's frame at `frameTopLeft` with the window itself
    // (inside the frame) at `clientSize`.
    virtual void moveResize(uint32_t window, QPoint frameTopLeft, QSize clientSize) = 0;

    // Qt's X connection through xcb-ewmh; not trusted off X11.
    static std::unique_ptr<WindowMover> system();
};
