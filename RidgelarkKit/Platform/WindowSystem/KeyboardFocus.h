#pragma once
// Keyboard focus for the panel's own controls. The panel never takes activation when it is shown,
// so a text field, picker or dialog that needs the keyboard asks for it here: its window becomes
// the active window and the control takes focus. When the control is done, release() gives the
// keyboard back to the window that held it before (on X11), or at least lets go of it.
// The program keeps one KeyboardFocus (PlatformServices::keyboard); views reach it through their
// context (TileContext::keyboard). What it asks of the window system goes through FocusWindows,
// so tests follow its decisions with a fake window system.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

// The window system's part in keyboard focus: which window is active and which one gets the keys,
// and the requests that move them.
class FocusWindows {
public:
    // A window of the display server; `none` names no window.
    using Window = std::uint32_t;
    static constexpr Window none = 0;

    virtual ~FocusWindows() = default;
    // The window the window manager reports as active, or none.
    virtual Window activeWindow() = 0;
    // The window that gets the keys now, or none.
    virtual Window inputFocus() = 0;
    // The window of the program's top-level widget `window`, or none while it has none.
    virtual Window windowOf(const QWidget* window) = 0;
    // Whether `window` is typed as a dock (some window managers never activate one).
    virtual bool isDock(Window window) = 0;
    // Whether the display server is XWayland, where the window manager does not name the window of
    // a Wayland program.
    virtual bool throughXWayland() = 0;
    // Asks the window manager to activate `window`, as the user's tools do.
    virtual void activate(Window window) = 0;
    // Gives `window` the keys directly; none hands them to the window under the pointer.
    virtual void focusDirectly(Window window) = 0;
    // Unmaps `window` and maps it again where it was, with the states and desktop it had: the
    // compositor then hands the keys on to the window that had them before it.
    virtual void remap(Window window) = 0;
    // For a window that is a layer surface (the panel on a compositor with layer shell): whether it
    // asks the compositor for the keyboard. Returns false for any other window, which then goes
    // through the requests above.
    virtual bool setKeyboardWanted(QWidget* window, bool wanted) = 0;

    // The X server's (Qt's connection to it). Off X11 it names no window and asks nothing.
    static std::shared_ptr<FocusWindows> x11();
};

class KeyboardFocus : public QObject {
public:
    // What Return does to a field's hold on the keyboard.
    enum class AfterReturn {
        release, // the field is done
        keep,    // the field takes one entry after another: it keeps the keyboard for the next one
    };

    explicit KeyboardFocus(std::shared_ptr<FocusWindows> windows, QObject* parent = nullptr);
    ~KeyboardFocus() override;

    // Activates `control`'s window and focuses `control`. Requests nest: the keyboard is given back
    // only after the last holder released it.
    void request(QWidget* control);
    // Ends the request of `control` (a control that holds none is ignored).
    void release(QWidget* control);
    // Notes the window of another program that is active now: when no control noted one of its own,
    // the keyboard goes back to it. Called when the panel opens.
    void noteForeignWindow();
    // Ends every control's hold on the keyboard (they lose the focus), and when one of our windows
    // still has it (or is the active window), gives it back to the window that had it before.
    // Called when the panel closes, or the pointer left it for good.
    void giveBack();
    // Whether some control holds the keyboard now.
    bool isHeld();
    // For a text field: asks for the keyboard when the user clicks into it and releases it when the
    // field loses focus, finishes editing (Return, unless `afterReturn` keeps it) or is destroyed;
    // Escape ends editing and is passed on to the field's parents (a popover closes on it). A control
    // that is not a text field (a keypad drawn by its view) takes the keyboard the same way.
    void attach(QWidget* field, AfterReturn afterReturn = AfterReturn::release);
    // A press Qt kept from the window it landed in (the one that closes a popup) was made on `widget`:
    // when that is a control that takes text, or a part of one, the control attaches and asks for the
    // keyboard as on a press the click watch sees. Returns whether it did.
    bool pressedOn(QWidget* widget);
    // Watches every click in the program from now on: a press on a control that takes text, or on
    // a part of one (a text editor's viewport), attaches that control and asks for the keyboard.
    // Called once at start; attach() and request() make sure of it too. The watch ends with this
    // object.
    void watchClicks();

    // The one on the X server.
    static std::shared_ptr<KeyboardFocus> system();

private:
    class FieldWatcher;

    bool isOurs(FocusWindows::Window window);
    void dropDeadHolders();
    // Once no control holds the keyboard, gives it back as giveBack() does.
    void settle();

    std::shared_ptr<FocusWindows> windows_;
    std::vector<QPointer<QWidget>> holders_;
    FocusWindows::Window previous_ = FocusWindows::none; // the foreign window that had the keyboard before
    FocusWindows::Window noted_ = FocusWindows::none;    // the foreign window active when the panel opened
    QPointer<QObject> clickWatcher_;
};
