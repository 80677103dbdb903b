#pragma once

#include <functional>

class QObject;

class QWidget;

// Small helpers over the X server for what Qt does not expose. Each is a no-op when the program
// does not run on X11.
namespace X11 {
// Marks an unmapped top-level window as a dock shown on all desktops, above others and outside
// the taskbar and pager (EWMH).
void makeStickyAboveSkipTaskbar(QWidget* window);
// Whether any pointer button is held down right now, also for presses in other programs' windows.
// Falls back to Qt's knowledge of this program's buttons off X11.
bool anyMouseButtonPressed();
// Calls `onSwitch` (on the main thread) whenever the current desktop changes. The watcher lives
// as long as `context`.
void watchDesktopSwitches(QObject* context, std::function<void()> onSwitch);
}
