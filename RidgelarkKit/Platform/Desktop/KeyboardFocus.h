#pragma once
// Keyboard focus for the panel's own controls. The panel never takes activation when it is shown,
// so a text field, picker or dialog that needs the keyboard asks for it here: its window becomes
// the active window and the control takes focus. When the control is done, release() gives the
// keyboard back to the window that held it before (on X11), or at least lets go of it.
class QWidget;

namespace KeyboardFocus {
// Activates `control`'s window and focuses `control`. Requests nest: the keyboard is given back
// only after the last holder released it.
void request(QWidget* control);
// Ends the request of `control` (a control that holds none is ignored).
void release(QWidget* control);
// Notes the window of another program that is active now: when no control noted one of its own,
// the keyboard goes back to it. Called when the panel opens.
void noteForeignWindow();
// Ends every control's hold on the keyboard (they lose the focus), and when one of our windows
// still has it (or is the active window), gives it back to the window that had it before. Called
// when the panel closes, or the pointer left it for good.
void giveBack();
// Whether some control holds the keyboard now.
bool isHeld();
// What Return does to a field's hold on the keyboard.
enum class AfterReturn {
    release, // the field is done
    keep,    // the field takes one entry after another: it keeps the keyboard for the next one
};
// For a text field: asks for the keyboard when the user clicks into it and releases it when the
// field loses focus, finishes editing (Return, unless `afterReturn` keeps it) or is destroyed;
// Escape ends editing and is passed on to the field's parents (a popover closes on it). A control
// that is not a text field (a keypad drawn by its view) takes the keyboard the same way.
void attach(QWidget* field, AfterReturn afterReturn = AfterReturn::release);
// Watches every click in the program from now on: a press on a control that takes text, or on
// a part of one (a text editor's viewport), attaches that control and asks for the keyboard.
// Called once at start; attach() and request() make sure of it too.
void watchClicks();
}
