#include "Platform/WindowSystem/X11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstring>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QRegion>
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
        out.assign(v, v + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return out;
}

xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, uint32_t longs)
{
    return xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
}

} // namespace

namespace X11 {

xcb_connection_t* connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool serverAnswersAt(const QByteArray& display)
{
    if (display.isEmpty())
        return false;
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    const bool answers = c && xcb_connection_has_error(c) == 0;
    if (c)
        xcb_disconnect(c);
    return answers;
}

bool throughXWayland()
{
    if (!connection())
        return false;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
        return true;
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [](const QScreen* s) { return s->name().startsWith(QLatin1String("XWAYLAND")); });
}

uint32_t atom(xcb_connection_t* c, const char* name, bool onlyIfExists)
{
    // An atom, once named, stays for the server's life: each is asked for once per connection.
    // A name nobody gave yet is asked for again next time (someone may name it meanwhile).
    static xcb_connection_t* known = nullptr;
    static QHash<QByteArray, xcb_atom_t> atoms;
    if (known != c) {
        known = c;
        atoms.clear();
    }
    const QByteArray key(name);
    if (const auto it = atoms.constFind(key); it != atoms.constEnd())
        return *it;
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    free(reply);
    if (a != XCB_ATOM_NONE)
        atoms.insert(key, a);
    return a;
}

uint32_t rootWindow(xcb_connection_t* c)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : uint32_t(XCB_WINDOW_NONE);
}

void askWindowManager(xcb_connection_t* c, uint32_t window, const char* type, std::array<uint32_t, 5> data)
{
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, type);
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(c, 0, rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

bool compositingManagerRunning(xcb_connection_t* c)
{
    if (!c)
        return false;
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
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t states[] = {atom(c, "_NET_WM_STATE_ABOVE"), atom(c, "_NET_WM_STATE_STICKY"),
                                 atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 4, states);
    // A dock: desktops keep it at the top of the screen, over their own bars, where a utility
    // window would be pushed below them.
    const xcb_atom_t type = atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    const uint32_t allDesktops = 0xFFFFFFFFu;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &allDesktops);
    xcb_flush(c);
}

bool topBarHeldByWindowManager()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const xcb_window_t root = rootWindow(c);
    const std::vector<uint32_t> workArea = values32(c, askProperty(c, root, atom(c, "_NET_WORKAREA"), 4));
    if (workArea.size() < 4 || workArea[1] == 0)
        return false;
    // Every top-level window: the managed clients and the root's children (docks that a window
    // manager does not list or does not reparent).
    std::vector<uint32_t> windows = values32(c, askProperty(c, root, atom(c, "_NET_CLIENT_LIST"), 4096));
    if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        windows.insert(windows.end(), children, children + xcb_query_tree_children_length(tree));
        free(tree);
    }
    const xcb_atom_t partial = atom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t plain = atom(c, "_NET_WM_STRUT");
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asked;
    asked.reserve(windows.size());
    for (const uint32_t w : windows)
        asked.emplace_back(askProperty(c, w, partial, 12), askProperty(c, w, plain, 4));
    uint32_t reservedTop = 0;
    for (const auto& [partialCookie, plainCookie] : asked) {
        const std::vector<uint32_t> a = values32(c, partialCookie);
        const std::vector<uint32_t> b = values32(c, plainCookie);
        if (a.size() >= 4)
            reservedTop = std::max(reservedTop, a[2]);
        else if (b.size() >= 4)
            reservedTop = std::max(reservedTop, b[2]);
    }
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
    const uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    const bool pressed = (reply->mask & buttons) != 0;
    free(reply);
    return pressed;
}

bool pointerWithin(uint32_t window)
{
    xcb_connection_t* c = connection();
    if (!c || window == XCB_NONE)
        return false;
    // The server answers with the child of the asked window that holds the pointer: from the root
    // down through the window manager's frame to ours.
    xcb_window_t asked = rootWindow(c);
    for (int depth = 0; depth < 8 && asked != XCB_NONE; ++depth) {
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, asked), nullptr);
        if (!reply)
            return false;
        const bool sameScreen = reply->same_screen;
        asked = reply->child;
        free(reply);
        if (!sameScreen)
            return false;
        if (asked == window)
            return true;
    }
    return false;
}

namespace {

// A filter of the X events the toolkit reads, installed for as long as it lives.
class XcbEventFilter : public QObject, public QAbstractNativeEventFilter {
public:
    explicit XcbEventFilter(QObject* parent) : QObject(parent)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~XcbEventFilter() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        return type == "xcb_generic_event_t" && xcbEvent(static_cast<xcb_generic_event_t*>(message));
    }

protected:
    // True keeps the event from the toolkit.
    virtual bool xcbEvent(xcb_generic_event_t* event) = 0;
};

class DesktopSwitchFilter final : public XcbEventFilter {
public:
    DesktopSwitchFilter(xcb_atom_t atom, std::function<void()> onSwitch, QObject* context)
        : XcbEventFilter(context), atom_(atom), onSwitch_(std::move(onSwitch))
    {
    }

protected:
    bool xcbEvent(xcb_generic_event_t* ev) override
    {
        if ((ev->response_type & ~0x80) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<xcb_property_notify_event_t*>(ev)->atom == atom_) {
            QPointer<DesktopSwitchFilter> self(this);
            QMetaObject::invokeMethod(this, [self] {
                if (self && self->onSwitch_)
                    self->onSwitch_();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    xcb_atom_t atom_;
    std::function<void()> onSwitch_;
};

// Adds `mask` to the events this client selects on `w`.
void selectMore(xcb_connection_t* c, xcb_window_t w, uint32_t mask)
{
    if (auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr)) {
        mask |= attrs->your_event_mask;
        free(attrs);
    }
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
}

} // namespace

namespace {

// Whether the compositor offers to blur what lies behind a window: read from the root window
// once, then followed as the compositor's announcement comes and goes (a compositor that loads
// its blur later announces it then), so that asking costs no trip to the server.
class BlurOffer final : public XcbEventFilter {
public:
    static BlurOffer& of(xcb_connection_t* c)
    {
        static QPointer<BlurOffer> offer;
        if (!offer || offer->connection_ != c) {
            delete offer.data();
            offer = new BlurOffer(c);
        }
        return *offer;
    }
    xcb_atom_t atom() const { return atom_; }
    bool supported() const { return supported_; }
    void listen(QObject* context, std::function<void()> onChange)
    {
        listeners_.emplace_back(context, std::move(onChange));
    }

protected:
    bool xcbEvent(xcb_generic_event_t* ev) override
    {
        if ((ev->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        auto* e = reinterpret_cast<xcb_property_notify_event_t*>(ev);
        if (e->window != root_ || e->atom != atom_)
            return false;
        const bool now = e->state == XCB_PROPERTY_NEW_VALUE;
        if (now == supported_)
            return false;
        supported_ = now;
        listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [](const auto& l) { return !l.first; }),
                         listeners_.end());
        for (const auto& [context, onChange] : listeners_)
            QMetaObject::invokeMethod(context.data(), [context = context, onChange = onChange] {
                if (context && onChange)
                    onChange();
            }, Qt::QueuedConnection);
        return false;
    }

private:
    explicit BlurOffer(xcb_connection_t* c) : XcbEventFilter(QCoreApplication::instance()), connection_(c)
    {
        root_ = rootWindow(c);
        // Changes from here on arrive as events; what the root holds now is read after asking
        // for them, so none is missed. The atom is named now, so that a later announcement is
        // known by it.
        selectMore(c, root_, XCB_EVENT_MASK_PROPERTY_CHANGE);
        atom_ = X11::atom(c, "_KDE_NET_WM_BLUR_BEHIND_REGION");
        if (atom_ == XCB_ATOM_NONE)
            return;
        if (auto* reply = xcb_get_property_reply(c, askProperty(c, root_, atom_, 1), nullptr)) {
            supported_ = reply->type != XCB_ATOM_NONE;
            free(reply);
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t atom_ = XCB_ATOM_NONE;
    bool supported_ = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> listeners_;
};

} // namespace

void setBlurBehind(QWidget* window, const QRegion& region)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->internalWinId())
        return;
    const auto w = static_cast<xcb_window_t>(window->internalWinId());
    const BlurOffer& offer = BlurOffer::of(c);
    const xcb_atom_t blur = offer.atom();
    if (blur == XCB_ATOM_NONE)
        return;
    // The window whose request we withdrew last: a panel whose shape follows its body on every
    // step of a motion withdraws nothing again while no compositor offers blur.
    static const char* const kWithdrawnFrom = "ridgelarkBlurWithdrawnFrom";
    if (!offer.supported() || region.isEmpty()) {
        if (window->property(kWithdrawnFrom).toUInt() == w)
            return;
        // An empty list would ask for the whole window to be blurred.
        xcb_delete_property(c, w, blur);
        xcb_flush(c);
        window->setProperty(kWithdrawnFrom, QVariant::fromValue(uint(w)));
        return;
    }
    window->setProperty(kWithdrawnFrom, QVariant());
    const double scale = window->devicePixelRatioF();
    std::vector<uint32_t> rects;
    rects.reserve(static_cast<size_t>(region.rectCount()) * 4);
    for (const QRect& r : region) {
        const QRect px = QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale).toAlignedRect();
        rects.insert(rects.end(), {static_cast<uint32_t>(px.x()), static_cast<uint32_t>(px.y()),
                                   static_cast<uint32_t>(px.width()), static_cast<uint32_t>(px.height())});
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, blur, XCB_ATOM_CARDINAL, 32, static_cast<uint32_t>(rects.size()),
                        rects.data());
    xcb_flush(c);
}

void watchBlurOffer(QObject* context, std::function<void()> onChange)
{
    xcb_connection_t* c = connection();
    if (!c || !context)
        return;
    BlurOffer::of(c).listen(context, std::move(onChange));
}

bool windowManagerRestacks(xcb_connection_t* c)
{
    if (!c)
        return false;
    const xcb_window_t root = rootWindow(c);
    const std::vector<uint32_t> check = values32(c, askProperty(c, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), 1));
    if (check.empty() || check.front() == XCB_WINDOW_NONE)
        return false;
    // The check window names itself: a window manager that ended leaves a stale root property.
    const std::vector<uint32_t> self =
        values32(c, askProperty(c, check.front(), atom(c, "_NET_SUPPORTING_WM_CHECK"), 1));
    if (self.empty() || self.front() != check.front())
        return false;
    const std::vector<uint32_t> supported = values32(c, askProperty(c, root, atom(c, "_NET_SUPPORTED"), 4096));
    return std::find(supported.begin(), supported.end(), atom(c, "_NET_RESTACK_WINDOW")) != supported.end();
}

bool restackAbove(QWidget* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->internalWinId() || !windowManagerRestacks(c))
        return false;
    // Source: a pager.
    askWindowManager(c, static_cast<xcb_window_t>(window->internalWinId()), "_NET_RESTACK_WINDOW",
                     {2, XCB_WINDOW_NONE, XCB_STACK_MODE_ABOVE, 0, 0});
    return true;
}

namespace {

class CoveringWatcher final : public XcbEventFilter {
public:
    CoveringWatcher(QWidget* window, std::function<void()> onCovered)
        : XcbEventFilter(window), window_(window), onCovered_(std::move(onCovered))
    {
        xcb_connection_t* c = connection();
        root_ = rootWindow(c);
        own_ = static_cast<xcb_window_t>(window->winId());
        // Restacks and maps of every top-level window, and the server's word on our own window.
        selectMore(c, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
        selectMore(c, own_, XCB_EVENT_MASK_VISIBILITY_CHANGE);
        xcb_flush(c);
        for (const char* name : {"_NET_ACTIVE_WINDOW", "_NET_RESTACK_WINDOW", "_NET_WM_STATE", "_NET_MOVERESIZE_WINDOW",
                                 "_NET_WM_MOVERESIZE", "_NET_CLOSE_WINDOW", "_NET_WM_DESKTOP", "_NET_CURRENT_DESKTOP",
                                 "_NET_REQUEST_FRAME_EXTENTS", "_NET_SHOWING_DESKTOP", "WM_CHANGE_STATE"})
            managerRequests_.push_back(atom(c, name));
    }

protected:
    bool xcbEvent(xcb_generic_event_t* ev) override
    {
        switch (ev->response_type & ~0x80) {
        case XCB_VISIBILITY_NOTIFY: {
            auto* v = reinterpret_cast<xcb_visibility_notify_event_t*>(ev);
            if (v->window == own_ && v->state != XCB_VISIBILITY_UNOBSCURED)
                queueCheck();
            return false;
        }
        // What the root reports about its children was selected here alone: the toolkit never
        // asked for it, so it does not see it.
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
            if (e->event != root_ || e->window == root_)
                return false;
            queueCheck();
            return true;
        }
        case XCB_MAP_NOTIFY: {
            auto* e = reinterpret_cast<xcb_map_notify_event_t*>(ev);
            if (e->event != root_ || e->window == root_)
                return false;
            queueCheck();
            return true;
        }
        case XCB_UNMAP_NOTIFY: return reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->event == root_;
        case XCB_DESTROY_NOTIFY: return reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->event == root_;
        case XCB_REPARENT_NOTIFY: return reinterpret_cast<xcb_reparent_notify_event_t*>(ev)->event == root_;
        case XCB_GRAVITY_NOTIFY: return reinterpret_cast<xcb_gravity_notify_event_t*>(ev)->event == root_;
        case XCB_CIRCULATE_NOTIFY: return reinterpret_cast<xcb_circulate_notify_event_t*>(ev)->event == root_;
        case XCB_CREATE_NOTIFY: return reinterpret_cast<xcb_create_notify_event_t*>(ev)->parent == root_;
        case XCB_CLIENT_MESSAGE: {
            // Requests to the window manager, sent to the root for its substructure, reach us
            // too now (ours and other programs'); they are not addressed to the toolkit.
            const xcb_atom_t t = reinterpret_cast<xcb_client_message_event_t*>(ev)->type;
            return std::find(managerRequests_.begin(), managerRequests_.end(), t) != managerRequests_.end();
        }
        default: return false;
        }
    }

private:
    // One look per turn of the loop, however many windows moved in it.
    void queueCheck()
    {
        if (queued_)
            return;
        queued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            queued_ = false;
            check();
        }, Qt::QueuedConnection);
    }

    void check()
    {
        if (!window_ || !window_->isVisible())
            return;
        std::vector<xcb_window_t> now = covering();
        if (now.empty() || now == reported_) {
            reported_ = std::move(now);
            return;
        }
        reported_ = std::move(now);
        if (onCovered_)
            onCovered_();
    }

    // The windows stacked above ours (or above the frame the window manager put it in) that lie
    // over part of it, other programs' only.
    std::vector<xcb_window_t> covering() const
    {
        xcb_connection_t* c = connection();
        if (!c)
            return {};
        const xcb_window_t top = childOfRoot(c, own_);
        if (top == XCB_WINDOW_NONE)
            return {};
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root_), nullptr);
        if (!tree)
            return {};
        const xcb_window_t* children = xcb_query_tree_children(tree);
        const int count = xcb_query_tree_children_length(tree);
        const xcb_window_t* at = std::find(children, children + count, top);
        std::vector<xcb_window_t> above(at == children + count ? children + count : at + 1, children + count);
        free(tree);
        if (above.empty())
            return {};
        auto* ours = xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr);
        if (!ours)
            return {};
        const QRect own(ours->x, ours->y, ours->width + 2 * ours->border_width, ours->height + 2 * ours->border_width);
        free(ours);
        std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> asked;
        asked.reserve(above.size());
        for (const xcb_window_t w : above)
            asked.emplace_back(xcb_get_window_attributes(c, w), xcb_get_geometry(c, w));
        std::vector<StackedWindow> stacked;
        stacked.reserve(above.size());
        for (size_t i = 0; i < above.size(); ++i) {
            auto* attrs = xcb_get_window_attributes_reply(c, asked[i].first, nullptr);
            auto* geo = xcb_get_geometry_reply(c, asked[i].second, nullptr);
            if (attrs && geo)
                stacked.push_back({above[i], attrs->map_state == XCB_MAP_STATE_VIEWABLE, attrs->override_redirect != 0,
                                   attrs->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                   QRect(geo->x, geo->y, geo->width + 2 * geo->border_width,
                                         geo->height + 2 * geo->border_width)});
            free(attrs);
            free(geo);
        }
        // The program's own windows (popovers, dialogs) stand above the panel on purpose: those
        // it created, also inside the frames the window manager put them in.
        const xcb_setup_t* setup = xcb_get_setup(c);
        return coveringWindows(own, stacked, setup->resource_id_base, setup->resource_id_mask,
                               [this, c](uint32_t w) { return clientWindow(c, w); });
    }

    // The client window in the root's child `frame` (ICCCM: the window itself or the shallowest
    // window below it that the window manager marked with WM_STATE); none when there is none.
    xcb_window_t clientWindow(xcb_connection_t* c, xcb_window_t frame) const
    {
        const xcb_atom_t state = atom(c, "WM_STATE");
        std::vector<xcb_window_t> level{frame};
        for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
            std::vector<xcb_get_property_cookie_t> marks;
            marks.reserve(level.size());
            for (const xcb_window_t w : level)
                marks.push_back(xcb_get_property(c, 0, w, state, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
            xcb_window_t found = XCB_WINDOW_NONE;
            for (size_t i = 0; i < level.size(); ++i) {
                auto* reply = xcb_get_property_reply(c, marks[i], nullptr);
                if (reply && reply->type != XCB_ATOM_NONE && found == XCB_WINDOW_NONE)
                    found = level[i];
                free(reply);
            }
            if (found != XCB_WINDOW_NONE)
                return found;
            std::vector<xcb_query_tree_cookie_t> trees;
            trees.reserve(level.size());
            for (const xcb_window_t w : level)
                trees.push_back(xcb_query_tree(c, w));
            std::vector<xcb_window_t> next;
            for (const xcb_query_tree_cookie_t cookie : trees) {
                if (auto* tree = xcb_query_tree_reply(c, cookie, nullptr)) {
                    const xcb_window_t* kids = xcb_query_tree_children(tree);
                    next.insert(next.end(), kids, kids + xcb_query_tree_children_length(tree));
                    free(tree);
                }
            }
            level = std::move(next);
        }
        return XCB_WINDOW_NONE;
    }

    // The window's ancestor that is a child of the root (the window manager's frame, or the window
    // itself); none when the tree cannot be read.
    xcb_window_t childOfRoot(xcb_connection_t* c, xcb_window_t window) const
    {
        xcb_window_t top = window;
        for (int depth = 0; depth < 8; ++depth) {
            auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
            if (!tree)
                return XCB_WINDOW_NONE;
            const xcb_window_t parent = tree->parent;
            free(tree);
            if (parent == root_ || parent == XCB_WINDOW_NONE)
                break;
            top = parent;
        }
        return top;
    }

    QPointer<QWidget> window_;
    std::function<void()> onCovered_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t own_ = XCB_WINDOW_NONE;
    std::vector<xcb_atom_t> managerRequests_;
    bool queued_ = false;
    std::vector<xcb_window_t> reported_;
};

} // namespace

bool createdBy(uint32_t window, uint32_t idBase, uint32_t idMask)
{
    return window != XCB_WINDOW_NONE && (window & ~idMask) == idBase;
}

std::vector<uint32_t> coveringWindows(const QRect& own, const std::vector<StackedWindow>& above, uint32_t idBase,
                                      uint32_t idMask, const std::function<uint32_t(uint32_t)>& clientOf)
{
    std::vector<uint32_t> out;
    for (const StackedWindow& w : above) {
        if (!w.viewable || w.overrideRedirect || !w.inputOutput || !own.intersects(w.rect) ||
            createdBy(w.id, idBase, idMask))
            continue;
        if (clientOf && createdBy(clientOf(w.id), idBase, idMask))
            continue;
        out.push_back(w.id);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void watchCovering(QWidget* window, std::function<void()> onCovered)
{
    if (!connection() || !window)
        return;
    new CoveringWatcher(window, std::move(onCovered));
}

namespace {

class AttentionWatcher final : public XcbEventFilter {
public:
    explicit AttentionWatcher(QWidget* window) : XcbEventFilter(window)
    {
        xcb_connection_t* c = connection();
        own_ = static_cast<xcb_window_t>(window->winId());
        state_ = atom(c, "_NET_WM_STATE");
        demands_ = atom(c, "_NET_WM_STATE_DEMANDS_ATTENTION");
        selectMore(c, own_, XCB_EVENT_MASK_PROPERTY_CHANGE);
        // A mark set before the watch began.
        takeMarkAway();
    }

protected:
    bool xcbEvent(xcb_generic_event_t* ev) override
    {
        if ((ev->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(ev);
        if (e->window == own_ && e->atom == state_ && e->state == XCB_PROPERTY_NEW_VALUE && !queued_) {
            // Read after the toolkit has seen the change too, once per burst of changes.
            queued_ = true;
            QMetaObject::invokeMethod(this, [this] {
                queued_ = false;
                takeMarkAway();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void takeMarkAway() const
    {
        xcb_connection_t* c = connection();
        if (!c || demands_ == XCB_ATOM_NONE)
            return;
        const std::vector<uint32_t> states = values32(c, askProperty(c, own_, state_, 64));
        if (std::find(states.begin(), states.end(), demands_) == states.end())
            return;
        // Remove the mark, asked as a pager.
        askWindowManager(c, own_, "_NET_WM_STATE", {0, demands_, 0, 2, 0});
    }

    xcb_window_t own_ = XCB_WINDOW_NONE;
    xcb_atom_t state_ = XCB_ATOM_NONE;
    xcb_atom_t demands_ = XCB_ATOM_NONE;
    bool queued_ = false;
};

} // namespace

void neverDemandAttention(QWidget* window)
{
    if (!connection() || !window)
        return;
    new AttentionWatcher(window);
}

void watchDesktopSwitches(QObject* context, std::function<void()> onSwitch)
{
    xcb_connection_t* c = connection();
    if (!c || !context)
        return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (; it.rem; xcb_screen_next(&it))
        selectMore(c, it.data->root, XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_flush(c);
    new DesktopSwitchFilter(atom(c, "_NET_CURRENT_DESKTOP"), std::move(onSwitch), context);
}

} // namespace X11
