#include "Platform/WindowSystem/KeyboardFocus.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {
using Window = FocusWindows::Window;
constexpr Window kNoWindow = FocusWindows::none;
// A field's watcher has no meta-object of its own, so it is found among the field's children by name.
constexpr const char* kFieldWatcherName = "ridgelark-keyboard-field-watcher";
} // namespace

// Watches one text field for the moments it needs the keyboard and is done with it.
class KeyboardFocus::FieldWatcher : public QObject {
public:
    FieldWatcher(KeyboardFocus* focus, QWidget* field, KeyboardFocus::AfterReturn afterReturn)
        : QObject(field), focus_(focus), field_(field)
    {
        setObjectName(QString::fromLatin1(kFieldWatcherName));
        field->installEventFilter(this);
        // A field kept after Return lets go when it loses focus, is hidden or gets Escape.
        if (auto* edit = qobject_cast<QLineEdit*>(field); edit && afterReturn == KeyboardFocus::AfterReturn::release)
            connect(edit, &QLineEdit::editingFinished, this, [this] { release(); });
    }
    // The field is being destroyed (its children go first): its hold ends without a word to it,
    // and the keyboard goes back once no other control holds it.
    ~FieldWatcher() override
    {
        if (!focus_)
            return;
        std::erase_if(focus_->holders_, [this](const QPointer<QWidget>& p) { return p == field_; });
        focus_->settle();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != field_)
            return false;
        switch (event->type()) {
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
                static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                release();
            break;
        case QEvent::KeyPress:
            // Escape ends editing and goes on to the field's parents, so the popover or form
            // the field sits in closes too.
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                release();
            break;
        case QEvent::Hide:
            release();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void release()
    {
        if (focus_)
            focus_->release(field_);
    }

    QPointer<KeyboardFocus> focus_;
    QWidget* field_;
};

namespace {

bool isAttached(const QWidget* widget)
{
    return widget->findChild<QObject*>(QString::fromLatin1(kFieldWatcherName), Qt::FindDirectChildrenOnly);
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
    explicit ClickWatcher(KeyboardFocus* focus) : QObject(focus), focus_(focus) {}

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
        focus_->pressedOn(pressed);
        return false;
    }

private:
    KeyboardFocus* focus_;
};

} // namespace

KeyboardFocus::KeyboardFocus(std::shared_ptr<FocusWindows> windows, QObject* parent)
    : QObject(parent), windows_(std::move(windows))
{
}

KeyboardFocus::~KeyboardFocus() = default;

std::shared_ptr<KeyboardFocus> KeyboardFocus::system()
{
    return std::make_shared<KeyboardFocus>(FocusWindows::x11());
}

bool KeyboardFocus::isOurs(Window window)
{
    if (window == kNoWindow)
        return false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (windows_->windowOf(w) == window)
            return true;
    return false;
}

void KeyboardFocus::dropDeadHolders()
{
    std::erase_if(holders_, [](const QPointer<QWidget>& p) { return p.isNull(); });
}

bool KeyboardFocus::pressedOn(QWidget* widget)
{
    QWidget* control = widget ? textControl(widget) : nullptr;
    if (!control)
        return false;
    attach(control);
    request(control);
    return true;
}

void KeyboardFocus::watchClicks()
{
    if (clickWatcher_ || !qApp)
        return;
    clickWatcher_ = new ClickWatcher(this);
    qApp->installEventFilter(clickWatcher_);
}

void KeyboardFocus::request(QWidget* control)
{
    if (!control)
        return;
    watchClicks();
    dropDeadHolders();
    const bool first = holders_.empty();
    const bool known = std::any_of(holders_.begin(), holders_.end(),
                                   [control](const QPointer<QWidget>& p) { return p == control; });
    if (!known)
        holders_.emplace_back(control);
    if (first) {
        const Window before = windows_->activeWindow();
        previous_ = isOurs(before) ? kNoWindow : before;
    }
    QWidget* window = control->window();
    // A layer surface takes the keyboard from the compositor as long as a control holds it.
    if (windows_->setKeyboardWanted(window, true)) {
        control->setFocus(Qt::MouseFocusReason);
        return;
    }
    // A window that never takes the keyboard from the window manager (the panel) gets it
    // straight from the server instead. It is not raised either: it is on top already, and a
    // window manager may take a program's raise of it for a wish to be noticed (KWin marks it as
    // demanding attention).
    const bool refusesActivation = window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
    // A popup opened while a window of ours has the keyboard gets the keys by its own grab, and
    // when it closes the keyboard is where it was. The window that has it stops being the
    // toolkit's active one meanwhile: the toolkit would otherwise give the focus back there on
    // the popup's close by asking to activate it, which the panel refuses (with a warning each
    // time); the window system's focus coming back activates it as usual.
    const bool popupOverOurs = window->windowType() == Qt::Popup && QGuiApplication::focusWindow() &&
                               QGuiApplication::focusWindow() != window->windowHandle();
    if (popupOverOurs) {
        window->raise();
        if (const QWidget* active = QApplication::activeWindow();
            active && active != window && active->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
            QApplication::setActiveWindow(nullptr);
    } else if (!refusesActivation) {
        window->activateWindow();
        window->raise();
    }
    if (const Window id = windows_->windowOf(window);
        (refusesActivation || windows_->isDock(id)) && window->isVisible())
        windows_->focusDirectly(id);
    control->setFocus(Qt::MouseFocusReason);
}

void KeyboardFocus::release(QWidget* control)
{
    if (!control)
        return;
    const auto it = std::find_if(holders_.begin(), holders_.end(),
                                 [control](const QPointer<QWidget>& p) { return p == control; });
    if (it == holders_.end())
        return;
    holders_.erase(it);
    if (control->hasFocus())
        control->clearFocus();
    settle();
}

void KeyboardFocus::noteForeignWindow()
{
    const Window active = windows_->activeWindow();
    noted_ = isOurs(active) ? kNoWindow : active;
}

void KeyboardFocus::giveBack()
{
    // Taken out of the list first: a control that loses the focus releases nothing more.
    std::vector<QPointer<QWidget>> holders;
    holders.swap(holders_);
    for (const QPointer<QWidget>& control : holders)
        if (control && control->hasFocus())
            control->clearFocus();
    settle();
}

// After the last holder let go: gives the keyboard back to the foreign window that had it, but
// only while one of our windows still holds it (a program the user clicked into keeps it).
void KeyboardFocus::settle()
{
    dropDeadHolders();
    if (!holders_.empty())
        return;
    // A layer surface gives the keyboard back by no longer taking it: the compositor hands it to
    // the window that is active.
    bool layered = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        layered = windows_->setKeyboardWanted(w, false) || layered;
    if (layered) {
        previous_ = kNoWindow;
        return;
    }
    const Window previous = previous_ != kNoWindow ? previous_ : noted_;
    previous_ = kNoWindow;
    if (isOurs(windows_->inputFocus())) {
        // A dock that took the keyboard directly: the window manager still counts the other
        // window as active, so the keyboard goes straight back to it (or to the pointer's window).
        if (!isOurs(windows_->activeWindow())) {
            windows_->focusDirectly(previous);
            return;
        }
    }
    if (const Window active = windows_->activeWindow(); previous == kNoWindow && isOurs(active)) {
        // The keyboard came from a window the window manager does not name (under XWayland, a
        // Wayland program's). Only a window that goes away makes the compositor hand the keyboard
        // on to the one before it: ours goes and comes back at once, where it was.
        if (windows_->throughXWayland())
            windows_->remap(active);
        else
            windows_->focusDirectly(kNoWindow);
        return;
    }
    if (previous != kNoWindow && isOurs(windows_->activeWindow()))
        windows_->activate(previous);
}

bool KeyboardFocus::isHeld()
{
    dropDeadHolders();
    return !holders_.empty();
}

void KeyboardFocus::attach(QWidget* field, AfterReturn afterReturn)
{
    watchClicks();
    if (!field || isAttached(field))
        return;
    field->setFocusPolicy(Qt::ClickFocus);
    new FieldWatcher(this, field, afterReturn);
}
