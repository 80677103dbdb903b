#pragma once
// Where a popover may go: the available area of the screen it opens on, and positions kept
// inside it.
#include <QPoint>
#include <QRect>

class QWidget;
class ScreenSource;

namespace PopoverPlacement {
// The available area of the screen of `screens` under `point` (Qt's coordinates), else of the
// anchor's screen; an empty rectangle when there is no screen at all.
QRect availableArea(const ScreenSource* screens, const QWidget& anchor, QPoint point);
// `x` (or `y`) moved so that a box `length` long stays inside the area, its start edge winning
// when the box is larger; unchanged for an empty area.
int clampX(int x, int length, const QRect& area);
int clampY(int y, int length, const QRect& area);
// `x` of a box `length` wide that opens from a window (the panel, `window` in Qt's coordinates):
// kept inside the window where the box fits in its width, and inside the screen's `area` always.
int placeX(int x, int length, const QRect& window, const QRect& area);
// Makes `dialog`, a window that is not shown yet, a dialog of the window `from` sits in (the
// panel): transient for it, and kept above other windows as the panel is. The window manager then
// stacks it over the panel, which stays on top of everything else, instead of under it; where the
// panel is a layer surface, the dialog is a layer surface over it. The dialog goes with that
// window, and the panel stays open while it is shown.
void standAbovePanel(QWidget* dialog, QWidget* from);
}
