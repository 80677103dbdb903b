#include "Platform/X11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstring>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <vector>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    free(reply);
    return a;
}

} // namespace

namespace X11 {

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

namespace {

class DesktopSwitchFilter final : public QObject, public QAbstractNativeEventFilter {
public:
    DesktopSwitchFilter(xcb_atom_t atom, std::function<void()> onSwitch, QObject* context)
        : QObject(context), atom_(atom), onSwitch_(std::move(onSwitch))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DesktopSwitchFilter() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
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
