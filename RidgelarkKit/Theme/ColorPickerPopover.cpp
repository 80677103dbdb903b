/*
 * A colour dialog without buttons that stays open beside the window it serves. present() loads the
 * colour, places the dialog only if it is hidden, so one already open stays where it is, and
 * requests the keyboard; hideEvent() releases it again.
 */
#include "Theme/ColorPickerPopover.h"

#include "Platform/KeyboardFocus.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>

ColorPickerPopover::ColorPickerPopover(QWidget* parent) : QColorDialog(parent)
{
    setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setModal(false);
    setWindowTitle(QStringLiteral("Colors"));
}

void ColorPickerPopover::present(const QColor& color, QWidget* anchor)
{
    {
        // Keeps listeners from taking the starting colour for a choice by the user; the scope ends
        // before later changes.
        const QSignalBlocker block(this);
        setCurrentColor(color);
    }
    if (!isVisible() && anchor) {
        // Beside the panel, so the pointer travels straight from the well into the panel.
        const QRect panel = anchor->window()->frameGeometry();
        QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
        const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
        adjustSize();
        QPoint at(panel.right() + 8, panel.top());
        if (at.x() + width() > avail.right())
            at.setX(panel.left() - 8 - width());
        // The inner max keeps the upper bound from falling below the lower, which std::clamp does
        // not allow, when the dialog is larger than the screen.
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - width())));
        at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() - height())));
        move(at);
    }
    show();
    raise();
    KeyboardFocus::request(this);
}

void ColorPickerPopover::hideEvent(QHideEvent* event)
{
    KeyboardFocus::release(this);
    QColorDialog::hideEvent(event);
}
