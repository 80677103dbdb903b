#include "Platform/WindowSystem/WindowMover.h"

#include "Platform/Core/Log.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Platform/WindowSystem/X11.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace {

class EwmhWindowMover final : public WindowMover {
public:
    ~EwmhWindowMover() override
    {
        if (ready_)
            xcb_ewmh_connection_wipe(&ewmh_);
        if (own_)
            xcb_disconnect(own_);
    }

    bool trusted() override
    {
        xcb_ewmh_connection_t* e = ewmh();
        if (!e)
            return false;
        // A window manager names a check window on the root and on that window itself.
        xcb_window_t check = XCB_WINDOW_NONE, self = XCB_WINDOW_NONE;
        if (!xcb_ewmh_get_supporting_wm_check_reply(e, xcb_ewmh_get_supporting_wm_check(e, root_), &check, nullptr)
            || check == XCB_WINDOW_NONE)
            return false;
        if (!xcb_ewmh_get_supporting_wm_check_reply(e, xcb_ewmh_get_supporting_wm_check(e, check), &self, nullptr)
            || self != check)
            return false;
        xcb_ewmh_get_atoms_reply_t supported;
        if (!xcb_ewmh_get_supported_reply(e, xcb_ewmh_get_supported(e, 0), &supported, nullptr))
            return false;
        bool moves = false;
        for (uint32_t i = 0; i < supported.atoms_len; ++i)
            moves = moves || supported.atoms[i] == e->_NET_MOVERESIZE_WINDOW;
        xcb_ewmh_get_atoms_reply_wipe(&supported);
        userActive(e); // asked once a second while the tile shows: the window in use is noted
        // Under XWayland the window manager knows only the X11 windows: those of Wayland programs
        // are neither listed nor movable through it.
        if (moves && !toldXWayland_ && underXWayland()) {
            toldXWayland_ = true;
            appLog().notice(QStringLiteral("Window snapping under XWayland: only X11 windows can be moved, "
                                           "windows of Wayland programs cannot"));
        }
        return moves;
    }

    std::optional<ForeignWindow> activeWindow() override
    {
        xcb_ewmh_connection_t* e = ewmh();
        if (!e)
            return std::nullopt;
        xcb_window_t active = userActive(e);
        // Under XWayland no active X11 window means a Wayland program's window is the one in
        // use: the topmost X11 window is not the user's, and nothing is moved.
        if ((active == XCB_WINDOW_NONE || active == root_) && underXWayland())
            return std::nullopt;
        // A click on our own panel may give it the focus: the window the user worked in is then
        // the topmost window of another program. Our own windows are never moved.
        if (active == XCB_WINDOW_NONE || active == root_ || isOwn(active))
            active = topmostForeign(e);
        if (active == XCB_WINDOW_NONE)
            return std::nullopt;

        ForeignWindow w;
        w.id = active;
        xcb_ewmh_get_extents_reply_t extents;
        if (xcb_ewmh_get_frame_extents_reply(e, xcb_ewmh_get_frame_extents(e, active), &extents, nullptr))
            w.extents = QMargins(int(extents.left), int(extents.top), int(extents.right), int(extents.bottom));

        // Where the window is, to find its screen.
        xcb_connection_t* c = e->connection;
        QRect frame;
        if (auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, active), nullptr)) {
            if (auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, active, root_, 0, 0), nullptr)) {
                frame = QRect(t->dst_x, t->dst_y, g->width, g->height);
                free(t);
            }
            free(g);
        }
        QRect screenRect;
        for (QScreen* s : QGuiApplication::screens()) {
            const qreal ratio = s->devicePixelRatio();
            const QRect native(s->geometry().topLeft() * ratio, s->geometry().size() * ratio);
            if (screenRect.isNull() || native.contains(frame.center()))
                screenRect = native;
            if (native.contains(frame.center()))
                break;
        }
        QRect area;
        uint32_t desktop = 0;
        xcb_ewmh_get_current_desktop_reply(e, xcb_ewmh_get_current_desktop(e, 0), &desktop, nullptr);
        xcb_ewmh_get_workarea_reply_t workareas;
        if (xcb_ewmh_get_workarea_reply(e, xcb_ewmh_get_workarea(e, 0), &workareas, nullptr)) {
            if (workareas.workarea_len > 0) {
                const xcb_ewmh_geometry_t& g = workareas.workarea[desktop < workareas.workarea_len ? desktop : 0];
                area = QRect(int(g.x), int(g.y), int(g.width), int(g.height));
            }
            xcb_ewmh_get_workarea_reply_wipe(&workareas);
        }
        if (!screenRect.isNull())
            area = area.isNull() ? screenRect : area.intersected(screenRect);
        if (area.isEmpty())
            area = screenRect;
        if (area.isEmpty())
            return std::nullopt;
        w.workArea = area;
        return w;
    }

    bool activeOutOfReach() override
    {
        xcb_ewmh_connection_t* e = ewmh();
        if (!e || !underXWayland())
            return false;
        const xcb_window_t active = userActive(e);
        return active == XCB_WINDOW_NONE || active == root_;
    }

    std::optional<int> firstScreenHeight() override
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.isEmpty())
            return std::nullopt;
        return int(screens.first()->geometry().height() * screens.first()->devicePixelRatio());
    }

    void moveResize(uint32_t window, QPoint frameTopLeft, QSize clientSize) override
    {
        xcb_ewmh_connection_t* e = ewmh();
        if (!e || clientSize.width() <= 0 || clientSize.height() <= 0)
            return;
        // North-west gravity: x and y place the frame's corner, width and height size the
        // window inside it. Sent as a pager would, on behalf of the user.
        const uint32_t flags = XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y
                               | XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT;
        xcb_ewmh_request_moveresize_window(e, 0, window, XCB_GRAVITY_NORTH_WEST, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                           static_cast<xcb_ewmh_moveresize_window_opt_flags_t>(flags),
                                           uint32_t(frameTopLeft.x()), uint32_t(frameTopLeft.y()),
                                           uint32_t(clientSize.width()), uint32_t(clientSize.height()));
        xcb_flush(e->connection);
    }

private:
    static xcb_window_t activeX11Window(xcb_ewmh_connection_t* e)
    {
        xcb_window_t active = XCB_WINDOW_NONE;
        xcb_ewmh_get_active_window_reply(e, xcb_ewmh_get_active_window(e, 0), &active, nullptr);
        return active;
    }

    static bool isOwn(xcb_window_t window)
    {
        for (QWindow* own : QGuiApplication::allWindows())
            if (own->handle() && own->winId() == window)
                return true;
        return false;
    }

    // The topmost managed window that is not ours, not a dock or the desktop, and not minimized.
    xcb_window_t topmostForeign(xcb_ewmh_connection_t* e)
    {
        xcb_ewmh_get_windows_reply_t stacking;
        if (!xcb_ewmh_get_client_list_stacking_reply(e, xcb_ewmh_get_client_list_stacking(e, 0), &stacking, nullptr))
            return XCB_WINDOW_NONE;
        xcb_window_t found = XCB_WINDOW_NONE;
        for (uint32_t i = stacking.windows_len; i-- > 0 && found == XCB_WINDOW_NONE;) {
            const xcb_window_t w = stacking.windows[i];
            if (isOwn(w))
                continue;
            bool skip = false;
            xcb_ewmh_get_atoms_reply_t types;
            if (xcb_ewmh_get_wm_window_type_reply(e, xcb_ewmh_get_wm_window_type(e, w), &types, nullptr)) {
                for (uint32_t k = 0; k < types.atoms_len; ++k)
                    skip = skip || types.atoms[k] == e->_NET_WM_WINDOW_TYPE_DOCK
                           || types.atoms[k] == e->_NET_WM_WINDOW_TYPE_DESKTOP;
                xcb_ewmh_get_atoms_reply_wipe(&types);
            }
            xcb_ewmh_get_atoms_reply_t states;
            if (!skip && xcb_ewmh_get_wm_state_reply(e, xcb_ewmh_get_wm_state(e, w), &states, nullptr)) {
                for (uint32_t k = 0; k < states.atoms_len; ++k)
                    skip = skip || states.atoms[k] == e->_NET_WM_STATE_HIDDEN;
                xcb_ewmh_get_atoms_reply_wipe(&states);
            }
            if (!skip)
                found = w;
        }
        xcb_ewmh_get_windows_reply_wipe(&stacking);
        return found;
    }

    xcb_ewmh_connection_t* ewmh()
    {
        if (ready_)
            return &ewmh_;
        if (tried_)
            return nullptr;
        tried_ = true;
        xcb_connection_t* c = X11::connection();
        if (!c && onQtWaylandPlatform()) {
            // On the compositor itself (the panel a layer surface) the X11 programs' windows are
            // still reached through the session's XWayland, over a connection of our own.
            own_ = xcb_connect(nullptr, nullptr);
            if (own_ && xcb_connection_has_error(own_) != 0) {
                xcb_disconnect(own_);
                own_ = nullptr;
            }
            c = own_;
        }
        if (!c)
            return nullptr;
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c, &ewmh_);
        if (!xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr))
            return nullptr;
        ready_ = true;
        root_ = X11::rootWindow(c);
        return &ewmh_;
    }

    // The X11 window the user works in. On the compositor itself (the panel a layer surface) a
    // click on the panel may give the panel the keyboard, and the X server then names no active
    // window: the one it named last while none of our windows had the keyboard counts (a trace
    // line tells each new one).
    xcb_window_t userActive(xcb_ewmh_connection_t* e)
    {
        if (!own_)
            return activeX11Window(e);
        if (!QGuiApplication::focusWindow()) {
            const xcb_window_t active = activeX11Window(e);
            if (active != seenActive_)
                trace(QStringLiteral("Window snapper: the window in use is 0x%1").arg(QString::number(active, 16)));
            seenActive_ = active;
        }
        return seenActive_;
    }

    // Whether the X server is the Wayland session's XWayland, which knows only the X11 windows.
    bool underXWayland() const { return own_ != nullptr || X11::throughXWayland(); }

    xcb_ewmh_connection_t ewmh_{};
    xcb_connection_t* own_ = nullptr;
    xcb_window_t seenActive_ = XCB_WINDOW_NONE;
    bool ready_ = false;
    bool tried_ = false;
    bool toldXWayland_ = false;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

} // namespace

std::unique_ptr<WindowMover> WindowMover::system()
{
    return std::make_unique<EwmhWindowMover>();
}
