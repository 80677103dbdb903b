/*
 * Asks and tells the X server things over the xcb connection Qt already holds. connection() gives
 * null off X11, and the functions that fetch it themselves then return early, with a plain default
 * or with what Qt knows. Names go through atom(), which waits for a reply on each call, and
 * property values through values32(). Watching desktop switches is the one lasting part: a filter
 * in the application's native event stream, owned by the caller's context.
 */
#include "Platform/X11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstring>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace {

// The screen number of $DISPLAY (":0.1" → 1), 0 when it names none.
int defaultScreenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    // The dot is looked for after the last colon, so one in a host name does not count: "a.b:0"
    // gives 0 and "a.b:0.1" gives 1.
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (colon < 0 || dot < 0)
        return 0;
    bool ok = false;
    const int n = display.mid(dot + 1).toInt(&ok);
    return ok && n >= 0 ? n : 0;
}

// The 32-bit values of a window's property (CARDINAL or WINDOW), empty when it has none.
std::vector<uint32_t> values32(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    std::vector<uint32_t> out;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (reply && reply->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        // The reply's length is in bytes, so a property of four values reports 16.
        out.assign(v, v + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return out;
}

// Only sends the request; values32() waits for the reply. Keeping the two apart lets a caller have
// many requests under way at once. `longs` caps the answer in units of four bytes.
xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, uint32_t longs)
{
    return xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
}

} // namespace

namespace X11 {

// The connection belongs to Qt, so callers must not disconnect it.
xcb_connection_t* connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool throughXWayland()
{
    if (!connection())
        return false;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
        return true;
    // Helps when the session's variables did not reach the program: XWayland names its outputs
    // XWAYLAND0, XWAYLAND1 and so on.
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [](const QScreen* s) { return s->name().startsWith(QLatin1String("XWAYLAND")); });
}

// Costs a round trip to the server. XCB_ATOM_NONE means a failed request or, with `onlyIfExists`,
// a name nobody has interned.
uint32_t atom(xcb_connection_t* c, const char* name, bool onlyIfExists)
{
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    free(reply);
    return a;
}

uint32_t rootWindow(xcb_connection_t* c)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : XCB_WINDOW_NONE;
}

bool compositingManagerRunning(xcb_connection_t* c)
{
    if (!c)
        return false;
    // A compositing manager shows that it runs by owning a selection named after its screen: with
    // DISPLAY at ":0.1" that is _NET_WM_CM_S1.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(defaultScreenNumber());
    const xcb_atom_t a = atom(c, name.constData(), /*onlyIfExists=*/true);
    if (a == XCB_ATOM_NONE) // nobody ever named the selection
        return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, a), nullptr);
    if (!owner)
        return false;
    const bool owned = owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return owned;
}

void makeStickyAboveSkipTaskbar(QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return;
    // winId() creates the native window if there is none yet, so there is something to set the
    // properties on.
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t states[] = {atom(c, "_NET_WM_STATE_ABOVE"), atom(c, "_NET_WM_STATE_STICKY"),
                                 atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    // Written straight into the property, which a window manager reads when the window is mapped;
    // for a mapped window the change would have to be requested by a message to the root.
    // Replacing also drops any states set before.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 4, states);
    // A dock: desktops keep it at the top of the screen, over their own bars, where a utility
    // window would be pushed below them.
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    const uint32_t allDesktops = 0xFFFFFFFFu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    // The changes above are only buffered until this sends them.
    xcb_flush(c);
}

bool topBarHeldByWindowManager()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const xcb_window_t root = rootWindow(c);
    // The values are x, y, width and height of the first desktop's work area, so index 1 is how
    // far its top lies below the screen's.
    const std::vector<uint32_t> workArea = values32(c, askProperty(c, root, atom(c, "_NET_WORKAREA"), 4));
    if (workArea.size() < 4 || workArea[1] == 0)
        return false;
    // Every top-level window: the managed clients and the root's children (docks that a window
    // manager does not list or does not reparent).
    std::vector<uint32_t> windows = values32(c, askProperty(c, root, atom(c, "_NET_CLIENT_LIST"), 4096));
    // A window found in both lists is asked twice, which changes nothing because only the largest
    // value counts.
    if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        windows.insert(windows.end(), children, children + xcb_query_tree_children_length(tree));
        free(tree);
    }
    const xcb_atom_t partial = atom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t plain = atom(c, "_NET_WM_STRUT");
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asked;
    asked.reserve(windows.size());
    // Everything is asked before any reply is read, so 200 windows cost about one wait and not
    // 400.
    for (const uint32_t w : windows)
        asked.emplace_back(askProperty(c, w, partial, 12), askProperty(c, w, plain, 4));
    uint32_t reservedTop = 0;
    for (const auto& [partialCookie, plainCookie] : asked) {
        // Both replies are fetched even when the first is enough, as one left unclaimed would stay
        // in xcb's memory.
        const std::vector<uint32_t> a = values32(c, partialCookie);
        const std::vector<uint32_t> b = values32(c, plainCookie);
        // The partial strut wins over the plain one. Both begin with left, right, top and bottom,
        // so index 2 is the top in either.
        if (a.size() >= 4)
            reservedTop = std::max(reservedTop, a[2]);
        else if (b.size() >= 4)
            reservedTop = std::max(reservedTop, b[2]);
    }
    // True when no window accounts for the whole gap. With the work area starting at 32, a largest
    // strut of 0 gives true, while a panel that reserves 32 gives false.
    return reservedTop < workArea[1];
}

bool anyMouseButtonPressed()
{
    xcb_connection_t* c = connection();
    if (!c)
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    if (!it.rem)
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, it.data->root), nullptr);
    if (!reply)
        return QGuiApplication::mouseButtons() != Qt::NoButton;
    // Buttons 4 and 5 are left out because X reports wheel movement through them.
    const uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    const bool pressed = (reply->mask & buttons) != 0;
    free(reply);
    return pressed;
}

namespace {

// Registers itself on construction and unregisters on destruction. As a child of `context` it goes
// when that does, so nobody else has to keep a pointer to it.
class DesktopSwitchFilter final : public QObject, public QAbstractNativeEventFilter {
public:
    DesktopSwitchFilter(xcb_atom_t atom, std::function<void()> onSwitch, QObject* context)
        : QObject(context), atom_(atom), onSwitch_(std::move(onSwitch))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DesktopSwitchFilter() override
    {
        // The context may outlive the application object, in which case there is nothing to
        // unregister from.
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // The cast below holds for this message type only; other platforms pass other structures.
        if (type != "xcb_generic_event_t")
            return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        if ((ev->response_type & ~0x80) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(ev)->atom == atom_) {
            // The callback is queued and so runs after the event has been dealt with, not in the
            // middle of its dispatch. The guarded pointer covers a filter destroyed in the
            // meantime.
            QPointer<DesktopSwitchFilter> self(this);
            QMetaObject::invokeMethod(this, [self] {
                if (self && self->onSwitch_)
                    self->onSwitch_();
            }, Qt::QueuedConnection);
        }
        // Lets Qt go on handling the event, which is only observed here.
        return false;
    }

private:
    xcb_atom_t atom_;
    std::function<void()> onSwitch_;
};

} // namespace

void watchDesktopSwitches(QObject* context, std::function<void()> onSwitch)
{
    xcb_connection_t* c = connection();
    if (!c || !context)
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; it.rem; xcb_screen_next(&it)) {
        const xcb_window_t root = it.data->root;
        // Add property changes to whatever this client already selects on the root window.
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Setting a mask replaces the one this client had, so without the merge Qt would lose the
        // root window events it selected. Other clients' masks are separate and stay as they are.
        if (auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr)) {
            mask |= attrs->your_event_mask;
            free(attrs);
        }
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    }
    xcb_flush(c);
    new DesktopSwitchFilter(atom(c, "_NET_CURRENT_DESKTOP"), std::move(onSwitch), context);
}

} // namespace X11
