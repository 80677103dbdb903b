#include "Theme/SnapshotFade.h"

#include "Theme/AppearanceSettings.h"

#include <QPainter>
#include <algorithm>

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
    fade->animator_.animate(0, 1, response, damping, [fade](double v) { fade->step(v, true); });
    return fade;
}

SnapshotFade* SnapshotFade::fadeOut(QWidget* view, double seconds, const AppearanceSettings* appearance)
{
    if (!view || !view->parentWidget() || !view->isVisible() || AppearanceSettings::reducesMotion(appearance))
        return nullptr;
    auto* fade = new SnapshotFade(view, appearance);
    fade->view_ = nullptr;
    fade->opacity_ = 1;
    fade->show();
    fade->raise();
    fade->animator_.easeOut(1, 0, seconds, [fade](double v) { fade->step(v, false); });
    return fade;
}

void SnapshotFade::step(double opacity, bool incoming)
{
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    update();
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

bool SnapshotFade::fits(const QWidget* view, const QPixmap& picture)
{
    const qreal dpr = view->devicePixelRatioF();
    return picture.size() == (QSizeF(view->size()) * dpr).toSize() && picture.devicePixelRatio() == dpr &&
           picture.hasAlphaChannel();
}

QPixmap SnapshotFade::picture(QWidget* view, QPixmap reuse)
{
    const qreal dpr = view->devicePixelRatioF();
    const QSize pixels = (QSizeF(view->size()) * dpr).toSize();
    const bool reused = fits(view, reuse);
    if (!reused)
        reuse = QPixmap(); // given back before the new picture is made, not after
    QPixmap out = reused ? std::move(reuse) : QPixmap(pixels);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    if (!out.isNull())
        view->render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}
