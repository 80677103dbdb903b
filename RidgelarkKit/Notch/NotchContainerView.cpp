#include "Notch/NotchContainerView.h"

#include "Notch/NotchShape.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Platform/WindowSystem/X11.h"

#include <QInputDevice>
#include <QPainterPath>
#include <QRegion>
#include <QWheelEvent>
#include <QWindow>

NotchContainerView::NotchContainerView(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    connect(&swipes_, &SwipeTracker::swiped, this, [this](SwipeTracker::Direction d) {
        switch (d) {
        case SwipeTracker::Direction::left: emit swipedLeft(); break;
        case SwipeTracker::Direction::right: emit swipedRight(); break;
        case SwipeTracker::Direction::up: emit swipedUp(); break;
        case SwipeTracker::Direction::down: emit swipedDown(); break;
        }
    });
    // A compositor that starts or stops offering blur (it loaded or unloaded its effect) gets
    // the shape's region, or its withdrawal, at once.
    X11::watchBlurOffer(this, [this] {
        if (!mask_.isEmpty())
            X11::setBlurBehind(window(), mask_);
    });
}

void NotchContainerView::enterEvent(QEnterEvent*)
{
    emit entered();
}

void NotchContainerView::leaveEvent(QEvent*)
{
    emit exited();
}

void NotchContainerView::wheelEvent(QWheelEvent* event)
{
    using Phase = SwipeTracker::Phase;
    const QPointF pixel = event->pixelDelta();
    const QPointF angle = QPointF(event->angleDelta()) / 8.0;
    const QPointF delta = pixel.isNull() ? angle : pixel;
    SwipeTracker::Disposition d = SwipeTracker::Disposition::passOn;
    switch (event->phase()) {
    case Qt::ScrollBegin: d = swipes_.handlePhased(Phase::began, 0, 0); break;
    case Qt::ScrollUpdate: d = swipes_.handlePhased(Phase::changed, delta.x(), delta.y()); break;
    case Qt::ScrollEnd: d = swipes_.handlePhased(Phase::ended, 0, 0); break;
    case Qt::ScrollMomentum: d = swipes_.handlePhased(Phase::momentum, 0, 0); break;
    case Qt::NoScrollPhase: {
        // X11 delivers touchpad scrolling without phases: a touchpad (or any device reporting
        // pixel deltas) is segmented into gestures by pauses; a wheel mouse is passed on.
        const QInputDevice* dev = event->device();
        const bool touchpad = dev && dev->type() == QInputDevice::DeviceType::TouchPad;
        if (touchpad || !pixel.isNull())
            d = swipes_.handleUnphased(delta.x(), delta.y(), static_cast<long long>(event->timestamp()));
        break;
    }
    }
    if (d == SwipeTracker::Disposition::consumed)
        event->accept();
    else
        QWidget::wheelEvent(event);
}

void NotchContainerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMask();
}

void NotchContainerView::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    updateMask();
}

void NotchContainerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The shape may have been made before the window existed on the display.
    if (!mask_.isEmpty()) {
        applyShape();
        X11::setBlurBehind(window(), mask_);
    }
}

void NotchContainerView::applyShape()
{
    // The shape belongs to the native window: the display clips the window to it, and the
    // widgets' repaints stay plain rectangles. (A widget mask would clip every painter to it,
    // one rectangle per row of the rounded corners, and the clip's working memory grows with
    // the window's height times their number.)
    QWidget* top = window();
    QWindow* native = top->windowHandle();
    if (!native || (native == shapedWindow_ && native->mask() == mask_))
        return;
    // Where the shape cuts what the window shows (X11), the pixels outside it stay in the window
    // as they were drawn last: a shape that grows over them would show them (a closed panel's
    // window still holds the open panel there) until the repaint a pass later. The band it
    // reveals is painted and sent first; the display carries out the requests in order, so it
    // takes the pixels before the shape. A part the shape gives up goes first, before the paint.
    // A window moved or resized since has its pixels elsewhere: its shape follows it at once.
    static const bool shapeCutsDrawing = !onQtWaylandPlatform();
    const QRegion shown = native->mask();
    if (shapeCutsDrawing && native == shapedWindow_ && top->geometry() == shapedGeometry_ && !shown.isEmpty()) {
        const QRegion revealed = mask_.subtracted(shown);
        if (!revealed.isEmpty()) {
            const QRegion kept = shown.intersected(mask_);
            if (kept != shown && !kept.isEmpty())
                native->setMask(kept);
            top->repaint(revealed);
        }
    }
    native->setMask(mask_);
    shapedWindow_ = native;
    shapedGeometry_ = top->geometry();
}

void NotchContainerView::setShownRect(const QRect& shown)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    updateMask();
}

void NotchContainerView::updateMask()
{
    QRegion region = NotchShape::maskRegion(shownRect());
    QWidget* w = window();
    if (w && w != this)
        region.translate(mapTo(w, QPoint(0, 0)));
    if (region == mask_ && shapedWindow_ && shapedWindow_ == window()->windowHandle())
        return;
    mask_ = region;
    applyShape();
    // The compositor, where it can, blurs what lies behind the shape; the glass is tinted over it.
    X11::setBlurBehind(w ? w : this, region);
}
