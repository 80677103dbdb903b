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
    QPalette pal;
    pal.setColor(QPalette::Window, QColor(38, 38, 44));
    pal.setColor(QPalette::WindowText, QColor(235, 235, 240));
    pal.setColor(QPalette::Base, QColor(28, 28, 32));
    pal.setColor(QPalette::AlternateBase, QColor(44, 44, 50));
    pal.setColor(QPalette::Text, QColor(235, 235, 240));
    pal.setColor(QPalette::Button, QColor(54, 54, 62));
    pal.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    pal.setColor(QPalette::Highlight, QColor(10, 132, 255));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Light, QColor(70, 70, 78));
    pal.setColor(QPalette::Mid, QColor(30, 30, 34));
    pal.setColor(QPalette::Dark, QColor(20, 20, 24));
    setPalette(pal);
}

void ColorPickerPopover::present(const QColor& color, QWidget* anchor)
{
    {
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
