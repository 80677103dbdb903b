/*
 * Sets up Qt's colour dialog as a floating panel and puts it beside the anchor's window when it
 * comes up from hidden. A call to present() while it is visible changes the colour and raises it
 * but leaves its position alone. The keyboard is requested on each present() and given back in
 * hideEvent().
 */
#include "Theme/Settings/ColorPickerPopover.h"

#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Theme/PopoverPlacement.h"

#include <QSignalBlocker>

ColorPickerPopover::ColorPickerPopover(const ScreenSource* screens, KeyboardFocus* keyboard, QWidget* parent)
    : QColorDialog(parent), screens_(screens), keyboard_(keyboard)
{
    setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    setWindowTitle(QStringLiteral("Colors"));
}

void ColorPickerPopover::present(const QColor& color, QWidget* anchor)
{
    {
        // A well connects to currentColorChanged before it calls present(), so without the blocker
        // the starting colour would come back to it as a pick.
        const QSignalBlocker block(this);
        setCurrentColor(color);
    }
    if (!isVisible() && anchor) {
        // Beside the panel, so the pointer travels straight from the well into the panel.
        const QRect panel = anchor->window()->frameGeometry();
        const QRect avail = PopoverPlacement::availableArea(screens_, *anchor, panel.topRight());
        // The size must be settled first, as width() and height() decide the placement below.
        adjustSize();
        QPoint at(panel.right() + 8, panel.top());
        // With the window's right edge at 1500, a width of 500 and the area ending at 1919, 1508 +
        // 500 = 2008 does not fit, so the panel goes to the window's left.
        if (!avail.isEmpty() && at.x() + width() > avail.right())
            at.setX(panel.left() - 8 - width());
        at.setX(PopoverPlacement::clampX(at.x(), width(), avail));
        at.setY(PopoverPlacement::clampY(at.y(), height(), avail));
        move(at);
    }
    show();
    raise();
    if (keyboard_)
        keyboard_->request(this);
}

void ColorPickerPopover::hideEvent(QHideEvent* event)
{
    if (keyboard_)
        keyboard_->release(this);
    QColorDialog::hideEvent(event);
}
