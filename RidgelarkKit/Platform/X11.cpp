#include "Platform/X11.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstring>
#include <QRegion>
#include <QWidget>
#include <vector>
#include <xcb/shape.h>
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

bool available()
{
    return connection() != nullptr;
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

void setInputShape(QWidget* window, const QRegion& region)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return;
    const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
    if (region.isEmpty()) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, w, 0, 0, XCB_NONE);
    } else {
        const qreal dpr = window->devicePixelRatioF();
        std::vector<xcb_rectangle_t> rects;
        for (const QRect& r : region) {
            rects.push_back({static_cast<int16_t>(r.x() * dpr), static_cast<int16_t>(r.y() * dpr),
                             static_cast<uint16_t>(r.width() * dpr), static_cast<uint16_t>(r.height() * dpr)});
        }
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, w, 0, 0,
                             static_cast<uint32_t>(rects.size()), rects.data());
    }
    xcb_flush(c);
}

} // namespace X11
