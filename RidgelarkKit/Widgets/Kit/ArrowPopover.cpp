#include "Widgets/Kit/ArrowPopover.h"

#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Theme/PopoverPlacement.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/TileView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>

ArrowPopover::ArrowPopover(const Theme& theme, KeyboardFocus* keyboard, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), keyboard_(keyboard)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // An opaque card: the theme's surface with its raised tint over it.
    const QColor surface = theme.surface.color();
    const QColor raised = theme.surfaceElevated.color();
    const double a = raised.alphaF();
    background_ = QColor::fromRgbF(surface.redF() * (1 - a) + raised.redF() * a,
                                   surface.greenF() * (1 - a) + raised.greenF() * a,
                                   surface.blueF() * (1 - a) + raised.blueF() * a);
    border_ = theme.separator.color();
}

ArrowPopover::~ArrowPopover()
{
    if (keyboard_)
        keyboard_->release(this);
}

void ArrowPopover::present(QWidget* anchor, const ScreenSource* screens)
{
    adjustSize();
    if (anchor) {
        const QPoint bottom = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
        const QRect avail = PopoverPlacement::availableArea(screens, *anchor, bottom);
        QPoint at(bottom.x() - width() / 2, bottom.y());
        // Inside the panel it opens from where it fits there, on the screen in any case.
        const QWidget* window = anchor->window();
        const QRect panel(window->mapToGlobal(QPoint(0, 0)), window->size());
        at.setX(PopoverPlacement::placeX(at.x(), width(), panel, avail));
        move(at);
        arrowX_ = bottom.x() - at.x();
        setMask(QRegion(outline().toFillPolygon().toPolygon()));
    }
    // Opened from a tile, it goes when the tile leaves the screen (the panel closing).
    TileView::closeWithTile(anchor, this);
    show();
    raise();
    if (keyboard_)
        keyboard_->request(this);
    focusFirstField();
}

QPainterPath ArrowPopover::outline() const
{
    const QRectF body = QRectF(rect()).adjusted(0.5, arrowHeight + 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, 10, 10);
    const double ax = std::clamp(arrowX_, 16.0, width() - 16.0);
    QPainterPath arrow;
    arrow.moveTo(ax - arrowHeight, body.top() + 1);
    arrow.lineTo(ax, 0.5);
    arrow.lineTo(ax + arrowHeight, body.top() + 1);
    arrow.closeSubpath();
    return path.united(arrow);
}

void ArrowPopover::resizeEvent(QResizeEvent* event)
{
    // Without a compositor the corners would show black: the window takes the card's shape.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
    QWidget::resizeEvent(event);
}

void ArrowPopover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border_, 1));
    p.setBrush(background_);
    p.drawPath(outline());
}

void ArrowPopover::discard()
{
    hide();
    deleteLater();
}

void ArrowPopover::mousePressEvent(QMouseEvent* event)
{
    // A press outside closes the popover, and Qt hands it to no other widget. When it landed on
    // a text control (the note, another tile's field), that control is to have the keyboard.
    const bool outside = !rect().contains(event->position().toPoint());
    if (outside)
        pressedOutside_ = QApplication::widgetAt(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
    if (outside && isVisible())
        pressedOutside_ = nullptr;
}

void ArrowPopover::hideEvent(QHideEvent* event)
{
    // The control the closing press landed on asks for the keyboard before the popover lets
    // go of it: it is never handed back to the window that had it before in between.
    if (QWidget* pressed = pressedOutside_.data(); pressed && pressed->window() != this) {
        pressedOutside_ = nullptr;
        if (keyboard_)
            keyboard_->pressedOn(pressed);
    }
    if (keyboard_)
        keyboard_->release(this);
    QWidget::hideEvent(event);
    emit closed();
}
