// The X server's part in keyboard focus (KeyboardFocus): the active window and the input focus as
// the window manager and the server report them, and the requests that move them; the panel as a
// layer surface asks the compositor for the keyboard instead.
#include "Platform/WindowSystem/KeyboardFocus.h"

#include "Platform/WindowSystem/LayerShell.h"
#include "Platform/WindowSystem/X11.h"

#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr xcb_window_t kNoWindow = FocusWindows::none;

using X11::atom;
using X11::connection;
using X11::rootWindow;

// The window the window manager reports as active (_NET_ACTIVE_WINDOW), or none.
xcb_window_t activeWindow()
{
    xcb_connection_t* c = connection();
    if (!c)
        return kNoWindow;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, rootWindow(c), atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    xcb_window_t w = kNoWindow;
    if (reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4)
        w = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    free(reply);
    return w;
}

// Asks the window manager to activate `window` (EWMH, as a request from the user's tools).
void activate(xcb_window_t window)
{
    xcb_connection_t* c = connection();
    if (!c || window == kNoWindow)
        return;
    // Source: a pager, so focus-stealing prevention lets it through.
    X11::askWindowManager(c, window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0, 0, 0});
}

// The window that holds the X input focus, or none.
xcb_window_t inputFocus()
{
    xcb_connection_t* c = connection();
    if (!c)
        return kNoWindow;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t w = reply ? reply->focus : kNoWindow;
    free(reply);
    return w;
}

// Whether `window` is typed as a dock (_NET_WM_WINDOW_TYPE_DOCK).
bool isDock(xcb_window_t window)
{
    xcb_connection_t* c = connection();
    if (!c || window == kNoWindow)
        return false;
    const xcb_atom_t dock = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 8), nullptr);
    bool found = false;
    if (reply && reply->format == 32) {
        const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        found = std::find(types, types + xcb_get_property_value_length(reply) / 4, dock) !=
                types + xcb_get_property_value_length(reply) / 4;
    }
    free(reply);
    return found;
}

// Gives `window` the X input focus directly. Some window managers never activate a dock (KWin
// refuses it), so a text field in the panel would show a cursor yet get no keys.
void focusDirectly(xcb_window_t window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    xcb_set_input_focus(c, window == kNoWindow ? XCB_INPUT_FOCUS_POINTER_ROOT : XCB_INPUT_FOCUS_PARENT,
                        window == kNoWindow ? uint32_t(XCB_INPUT_FOCUS_POINTER_ROOT) : window, XCB_CURRENT_TIME);
    xcb_flush(c);
}

// Unmaps `window` and maps it again at the same place, with the window manager's states and
// desktop it had (a window manager drops them from a window that goes).
void remap(xcb_window_t window)
{
    xcb_connection_t* c = connection();
    if (!c)
        return;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    std::vector<xcb_get_property_reply_t*> kept;
    for (const char* name : {"_NET_WM_STATE", "_NET_WM_DESKTOP"})
        kept.push_back(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr));
    xcb_unmap_window(c, window);
    const char* names[] = {"_NET_WM_STATE", "_NET_WM_DESKTOP"};
    for (size_t i = 0; i < kept.size(); ++i) {
        xcb_get_property_reply_t* r = kept[i];
        if (r && r->type != XCB_NONE && r->format == 32)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, names[i]), r->type, r->format,
                                uint32_t(xcb_get_property_value_length(r) / 4), xcb_get_property_value(r));
    }
    xcb_map_window(c, window);
    // The window manager may drop them after the new ones were written: asked for again, as a
    // mapped window's states are.
    const auto ask = [c, window](const char* type, uint32_t a, uint32_t b) {
        X11::askWindowManager(c, window, type, {a, b, 0, 2 /* from a pager, on the user's behalf */, 0});
    };
    if (xcb_get_property_reply_t* states = kept[0]; states && states->format == 32) {
        const auto* list = static_cast<const uint32_t*>(xcb_get_property_value(states));
        for (int i = 0; i < xcb_get_property_value_length(states) / 4; ++i)
            ask("_NET_WM_STATE", 1 /* add */, list[i]);
    }
    if (xcb_get_property_reply_t* desktop = kept[1]; desktop && desktop->format == 32 &&
                                                     xcb_get_property_value_length(desktop) >= 4)
        ask("_NET_WM_DESKTOP", *static_cast<const uint32_t*>(xcb_get_property_value(desktop)), 2);
    for (xcb_get_property_reply_t* r : kept)
        free(r);
    if (g) {
        const uint32_t place[] = {uint32_t(g->x), uint32_t(g->y)};
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        free(g);
    }
    xcb_flush(c);
}

class X11FocusWindows final : public FocusWindows {
public:
    Window activeWindow() override { return ::activeWindow(); }
    Window inputFocus() override { return ::inputFocus(); }
    Window windowOf(const QWidget* window) override
    {
        return window ? static_cast<Window>(window->internalWinId()) : none;
    }
    bool isDock(Window window) override { return ::isDock(window); }
    bool throughXWayland() override { return X11::throughXWayland(); }
    void activate(Window window) override { ::activate(window); }
    void focusDirectly(Window window) override { ::focusDirectly(window); }
    void remap(Window window) override { ::remap(window); }
    bool setKeyboardWanted(QWidget* window, bool wanted) override
    {
        return LayerShell::setKeyboardWanted(window, wanted);
    }
};

} // namespace

std::shared_ptr<FocusWindows> FocusWindows::x11()
{
    return std::make_shared<X11FocusWindows>();
}
