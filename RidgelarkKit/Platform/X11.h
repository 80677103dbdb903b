#pragma once
#include <QPoint>

class QWidget;
class QRegion;

// Small helpers over the X server for what Qt does not expose. Each is a no-op when the program
// does not run on X11.
namespace X11 {
bool available();
// Marks an unmapped top-level window as shown on all desktops, above others and outside the
// taskbar and pager (EWMH).
void makeStickyAboveSkipTaskbar(QWidget* window);
// Whether any pointer button is held down right now, also for presses in other programs' windows.
// Falls back to Qt's knowledge of this program's buttons off X11.
bool anyMouseButtonPressed();
// Limits where the window takes pointer input to `region` (in window coordinates); the rest lets
// clicks through. An empty region restores the whole window.
void setInputShape(QWidget* window, const QRegion& region);
}
