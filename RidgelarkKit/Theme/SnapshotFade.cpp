/*
 * Covers a widget with a still picture of itself and animates only that picture's opacity.
 * fadeIn() and fadeOut() build the overlay, show and raise it, then start the animator, whose
 * callback runs step() for each value. step() stores the opacity for paintEvent() and, once the
 * animator has stopped, shows the real view if it was coming in and schedules the overlay's
 * deletion. pictureInto() is a separate way to take such pictures, into a pixmap the caller keeps.
 */
#include "Theme/SnapshotFade.h"

#include "Theme/AppearanceSettings.h"

#include <QPainter>
#include <algorithm>

// The overlay is a sibling of the view, not its child, so the view's geometry applies to it
// unchanged and it can show while the view is hidden.
SnapshotFade::SnapshotFade(QWidget* view, const AppearanceSettings* appearance)
    : QWidget(view->parentWidget()), view_(view), animator_(appearance, this)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(view->geometry());
    picture_ = picture(view);
}

SnapshotFade* SnapshotFade::fadeIn(QWidget* view, double response, double damping,
                                   const AppearanceSettings* appearance)
{
    if (!view || !view->parentWidget() || AppearanceSettings::reducesMotion(appearance) ||
        !view->parentWidget()->isVisible()) {
        if (view)
            view->show();
        return nullptr;
    }
    auto* fade = new SnapshotFade(view, appearance);
    // A view taken away before it came in takes its picture with it.
    connect(view, &QObject::destroyed, fade, &QObject::deleteLater);
    fade->show();
    fade->raise();
    // A response of zero or less makes the animator apply 1 inside this call, so step() has
    // already finished; deleteLater() keeps the returned pointer valid until control is back in
    // the event loop.
    fade->animator_.animate(0, 1, response, damping, [fade](double v) { fade->step(v, true); });
    return fade;
}

SnapshotFade* SnapshotFade::fadeOut(QWidget* view, double seconds, const AppearanceSettings* appearance)
{
    if (!view || !view->parentWidget() || !view->isVisible() || AppearanceSettings::reducesMotion(appearance))
        return nullptr;
    auto* fade = new SnapshotFade(view, appearance);
    // From here only the picture is used, and step() has no view to show again.
    fade->view_ = nullptr;
    fade->opacity_ = 1;
    fade->show();
    fade->raise();
    fade->animator_.easeOut(1, 0, seconds, [fade](double v) { fade->step(v, false); });
    return fade;
}

void SnapshotFade::step(double opacity, bool incoming)
{
    // An underdamped spring runs past its target, so a value such as 1.04 is held at 1.
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
    // The animator marks itself running before it applies the start value, so the first step does
    // not end the fade.
    if (animator_.isRunning())
        return;
    // The end (also when reduced motion made it immediate).
    if (incoming && view_) {
        view_->show();
        view_->raise();
    }
    hide();
    deleteLater();
}

void SnapshotFade::paintEvent(QPaintEvent*)
{
    if (opacity_ <= 0 || picture_.isNull())
        return;
    QPainter p(this);
    p.setOpacity(opacity_);
    p.drawPixmap(QPointF(0, 0), picture_);
}

namespace {
// The size of a picture of `view`, in device pixels.
QSize pixelsOf(const QWidget* view)
{
    // Rounded to whole pixels: 101 x 50 at a ratio of 1.25 is 126.25 x 62.5, which gives 126 x 63.
    return (QSizeF(view->size()) * view->devicePixelRatioF()).toSize();
}
} // namespace

bool SnapshotFade::fitsInto(const QWidget* view, const QPixmap& canvas)
{
    const qreal dpr = view->devicePixelRatioF();
    const QSize pixels = pixelsOf(view);
    return !canvas.isNull() && canvas.devicePixelRatio() == dpr && canvas.hasAlphaChannel() &&
           canvas.width() >= pixels.width() && canvas.height() >= pixels.height();
}

QPixmap SnapshotFade::picture(QWidget* view)
{
    const qreal dpr = view->devicePixelRatioF();
    QPixmap out(pixelsOf(view));
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    if (!out.isNull())
        view->render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

QRect SnapshotFade::pictureInto(QWidget* view, QPixmap& canvas)
{
    const qreal dpr = view->devicePixelRatioF();
    const QSize pixels = pixelsOf(view);
    if (pixels.isEmpty())
        return {};
    if (!fitsInto(view, canvas)) {
        // At an unchanged ratio the canvas only grows: 200 x 40 asked to hold 100 x 80 becomes 200
        // x 80, and then takes both sizes without a new pixmap.
        const QSize size = !canvas.isNull() && canvas.devicePixelRatio() == dpr ? pixels.expandedTo(canvas.size()) : pixels;
        canvas = QPixmap(); // given back before the new one is made, not after
        canvas = QPixmap(size);
        canvas.setDevicePixelRatio(dpr);
        canvas.fill(Qt::transparent);
    } else {
        QPainter p(&canvas);
        // Source mode replaces pixels; with the default mode a transparent fill would leave the
        // previous picture in place.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // In the canvas's own pixels, one row and one column past the picture.
        p.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
        p.fillRect(QRect(QPoint(0, 0), pixels + QSize(1, 1)), Qt::transparent);
    }
    view->render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    return QRect(QPoint(0, 0), pixels);
}
