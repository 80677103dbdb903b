#include "Platform/KeyboardFocus.h"

#include <QApplication>
#include <algorithm>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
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

xcb_connection_t* connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    free(reply);
    return a;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : kNoWindow;
}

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
    const xcb_window_t previous = s.previous;
    s.previous = kNoWindow;
    if (previous != kNoWindow && isOurs(activeWindow()))
        activate(previous);
}

// Watches one text field for the moments it needs the keyboard and is done with it.
class FieldWatcher : public QObject {
public:
    // Found again by this name: the class has no meta-object of its own, so a typed child
    // lookup would match any child (a line edit's own helper objects included).
    static constexpr const char* kName = "ridgelark-field-watcher";

    explicit FieldWatcher(QWidget* field) : QObject(field), field_(field)
    {
        setObjectName(QLatin1String(kName));
        field->installEventFilter(this);
        if (auto* edit = qobject_cast<QLineEdit*>(field))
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
        case QEvent::MouseButtonPress:
            KeyboardFocus::request(field_);
            break;
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
                static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                KeyboardFocus::release(field_);
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                KeyboardFocus::release(field_);
                return true;
            }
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

} // namespace

namespace KeyboardFocus {

void request(QWidget* control)
{
    if (!control)
        return;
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
    window->activateWindow();
    window->raise();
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

bool isHeld()
{
    dropDeadHolders();
    return !state().holders.empty();
}

void attach(QWidget* field)
{
    if (!field || field->findChild<QObject*>(QLatin1String(FieldWatcher::kName), Qt::FindDirectChildrenOnly))
        return;
    field->setFocusPolicy(Qt::ClickFocus);
    new FieldWatcher(field);
}

} // namespace KeyboardFocus
