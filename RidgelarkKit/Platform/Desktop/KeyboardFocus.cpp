#include "Platform/Desktop/KeyboardFocus.h"

#include "Platform/Desktop/X11.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWindow>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace {
constexpr xcb_window_t kNoWindow = 0;
}

namespace {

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
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // source: pager, so focus-stealing prevention lets it through
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, rootWindow(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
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
        xcb_client_message_event_t event;
        memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom(c, type);
        event.data.data32[0] = a;
        event.data.data32[1] = b;
        event.data.data32[3] = 2; // from a pager, on the user's behalf
        xcb_send_event(c, 0, rootWindow(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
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

bool isOurs(xcb_window_t window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() && static_cast<xcb_window_t>(w->internalWinId()) == window)
            return true;
    return false;
}

struct State {
    std::vector<QPointer<QWidget>> holders;
    xcb_window_t previous = kNoWindow; // the foreign window that had the keyboard before
    xcb_window_t noted = kNoWindow;    // the foreign window active when the panel opened
};

State& state()
{
    static State s;
    return s;
}

void dropDeadHolders()
{
    auto& h = state().holders;
    std::erase_if(h, [](const QPointer<QWidget>& p) { return p.isNull(); });
}

// After the last holder let go: gives the keyboard back to the foreign window that had it, but
// only while one of our windows still holds it (a program the user clicked into keeps it).
void settle()
{
    dropDeadHolders();
    State& s = state();
    if (!s.holders.empty())
        return;
    const xcb_window_t previous = s.previous != kNoWindow ? s.previous : s.noted;
    s.previous = kNoWindow;
    if (isOurs(inputFocus())) {
        // A dock that took the keyboard directly: the window manager still counts the other
        // window as active, so the keyboard goes straight back to it (or to the pointer's window).
        if (!isOurs(activeWindow())) {
            focusDirectly(previous);
            return;
        }
    }
    if (const xcb_window_t active = activeWindow(); previous == kNoWindow && isOurs(active)) {
        // The keyboard came from a window the window manager does not name (under XWayland, a
        // Wayland program's). Only a window that goes away makes the compositor hand the keyboard
        // on to the one before it: ours goes and comes back at once, where it was.
        if (X11::throughXWayland())
            remap(active);
        else
            focusDirectly(kNoWindow);
        return;
    }
    if (previous != kNoWindow && isOurs(activeWindow()))
        activate(previous);
}

// Watches one text field for the moments it needs the keyboard and is done with it.
class FieldWatcher : public QObject {
public:
    // The watcher has no meta-object of its own, so it is found among a field's children by name.
    static constexpr const char* kName = "ridgelark-keyboard-field-watcher";

    FieldWatcher(QWidget* field, KeyboardFocus::AfterReturn afterReturn) : QObject(field), field_(field)
    {
        setObjectName(QString::fromLatin1(kName));
        field->installEventFilter(this);
        // A field kept after Return lets go when it loses focus, is hidden or gets Escape.
        if (auto* edit = qobject_cast<QLineEdit*>(field); edit && afterReturn == KeyboardFocus::AfterReturn::release)
            connect(edit, &QLineEdit::editingFinished, this, [this] { KeyboardFocus::release(field_); });
    }
    // The field is already gone here: only its place in the list is cleaned up.
    ~FieldWatcher() override { settle(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != field_)
            return false;
        switch (event->type()) {
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
                static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                KeyboardFocus::release(field_);
            break;
        case QEvent::KeyPress:
            // Escape ends editing and goes on to the field's parents, so the popover or form
            // the field sits in closes too.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                KeyboardFocus::release(field_);
            break;
        case QEvent::Hide:
            KeyboardFocus::release(field_);
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* field_;
};

bool isAttached(const QWidget* widget)
{
    return widget->findChild<QObject*>(QString::fromLatin1(FieldWatcher::kName), Qt::FindDirectChildrenOnly);
}

// The control that takes the keyboard for a press on `widget`, or null: the widget or the nearest
// of its parents in its window that is a field attached here, a text field, spin box, editable
// combo box or text editor that can be edited. A press lands on a part of the control as often as
// on the control itself (a text editor's viewport, a keypad's drawn keys).
QWidget* textControl(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (!w->isEnabled())
            return nullptr;
        if (isAttached(w))
            return w;
        if (const auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->isReadOnly())
            return w;
        if (const auto* spin = qobject_cast<QAbstractSpinBox*>(w); spin && !spin->isReadOnly())
            return w;
        if (const auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable())
            return w;
        if (const auto* text = qobject_cast<QPlainTextEdit*>(w); text && !text->isReadOnly())
            return w;
        if (const auto* text = qobject_cast<QTextEdit*>(w); text && !text->isReadOnly())
            return w;
    }
    return nullptr;
}

// The widget under a press that reached one of the program's windows.
QWidget* widgetAt(const QWindow* window, const QMouseEvent& press)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window) {
            QWidget* child = top->childAt(press.position().toPoint());
            return child ? child : top;
        }
    return nullptr;
}

// Watches every press in the program: one on a control that takes text asks for the keyboard
// for it (the panel's windows are never activated by the window manager on a click). The press
// is taken as it reaches the window, before Qt moves the focus to the control: the field that
// loses the focus then lets go while the new one holds the keyboard already, so it is not given
// back to another program in between.
class ClickWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        QWidget* pressed = nullptr;
        if (watched->isWidgetType())
            pressed = static_cast<QWidget*>(watched);
        else if (const auto* window = qobject_cast<QWindow*>(watched))
            pressed = widgetAt(window, *static_cast<QMouseEvent*>(event));
        if (QWidget* control = pressed ? textControl(pressed) : nullptr) {
            KeyboardFocus::attach(control);
            KeyboardFocus::request(control);
        }
        return false;
    }
};

} // namespace

namespace KeyboardFocus {

void watchClicks()
{
    static QPointer<QObject> watcher;
    if (watcher || !qApp)
        return;
    watcher = new ClickWatcher(qApp);
    qApp->installEventFilter(watcher);
}

void request(QWidget* control)
{
    if (!control)
        return;
    watchClicks();
    dropDeadHolders();
    State& s = state();
    const bool first = s.holders.empty();
    const bool known = std::any_of(s.holders.begin(), s.holders.end(),
                                   [control](const QPointer<QWidget>& p) { return p == control; });
    if (!known)
        s.holders.emplace_back(control);
    if (first) {
        const xcb_window_t before = activeWindow();
        s.previous = isOurs(before) ? kNoWindow : before;
    }
    QWidget* window = control->window();
    // A window that never takes the keyboard from the window manager (the panel) gets it
    // straight from the server instead.
    const bool refusesActivation = window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
    if (!refusesActivation)
        window->activateWindow();
    window->raise();
    if (const auto id = static_cast<xcb_window_t>(window->internalWinId());
        (refusesActivation || isDock(id)) && window->isVisible())
        focusDirectly(id);
    control->setFocus(Qt::MouseFocusReason);
}

void release(QWidget* control)
{
    if (!control)
        return;
    State& s = state();
    const auto it = std::find_if(s.holders.begin(), s.holders.end(),
                                 [control](const QPointer<QWidget>& p) { return p == control; });
    if (it == s.holders.end())
        return;
    s.holders.erase(it);
    if (control->hasFocus())
        control->clearFocus();
    settle();
}

void noteForeignWindow()
{
    const xcb_window_t active = activeWindow();
    state().noted = isOurs(active) ? kNoWindow : active;
}

void giveBack()
{
    // Taken out of the list first: a control that loses the focus releases nothing more.
    std::vector<QPointer<QWidget>> holders;
    holders.swap(state().holders);
    for (const QPointer<QWidget>& control : holders)
        if (control && control->hasFocus())
            control->clearFocus();
    settle();
}

bool isHeld()
{
    dropDeadHolders();
    return !state().holders.empty();
}

void attach(QWidget* field, AfterReturn afterReturn)
{
    watchClicks();
    if (!field || isAttached(field))
        return;
    field->setFocusPolicy(Qt::ClickFocus);
    new FieldWatcher(field, afterReturn);
}

} // namespace KeyboardFocus
