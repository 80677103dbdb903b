#include "Notch/NotchPanel.h"

#include "Platform/ScreenDescriptor.h"
#include "Platform/X11.h"

#include <QGuiApplication>
#include <QMoveEvent>

namespace {
QRectF lerp(const QRectF& a, const QRectF& b, double t)
{
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QRectF(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height()));
}
} // namespace

NotchPanel::NotchPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Ridgelark"));
    anim_.setDuration(kResizeDurationMs);
    anim_.setEasingCurve(QEasingCurve::OutCubic);
    anim_.setStartValue(0.0);
    anim_.setEndValue(1.0);
    connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        visibleGlobal_ = lerp(animFrom_, frameGlobal_, v.toDouble());
        applyGeometry();
    });
    connect(&anim_, &QVariantAnimation::finished, this, [this] {
        visibleGlobal_ = frameGlobal_;
        applyGeometry();
    });
    setGeometry(0, 0, 200, 32);
}

void NotchPanel::setContentView(QWidget* view)
{
    content_ = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    applyGeometry();
}

void NotchPanel::setFrameGlobal(const QRectF& frame, bool animated)
{
    frameGlobal_ = frame;
    const bool hasDisplay = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (animated && isVisible() && hasDisplay) {
        anim_.stop();
        animFrom_ = visibleGlobal_;
        anim_.start();
        return;
    }
    anim_.stop();
    visibleGlobal_ = frame;
    applyGeometry();
}

void NotchPanel::applyGeometry()
{
    const QRectF windowGlobal = isAnimating() ? frameGlobal_.united(animFrom_) : frameGlobal_;
    const QRect windowQt = ScreenCoordinates::toQt(windowGlobal).toAlignedRect();
    requestedQt_ = windowQt;
    if (geometry() != windowQt)
        setGeometry(windowQt);
    if (content_) {
        const QRect visibleQt = ScreenCoordinates::toQt(visibleGlobal_).toAlignedRect();
        content_->setGeometry(visibleQt.translated(-windowQt.topLeft()));
    }
}

QRectF NotchPanel::placedFrameGlobal() const
{
    if (displacement_.isNull())
        return frameGlobal_;
    return ScreenCoordinates::fromQt(ScreenCoordinates::toQt(frameGlobal_).translated(displacement_));
}

void NotchPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (!isVisible())
        return;
    const QPoint offset = pos() - requestedQt_.topLeft();
    if (offset == displacement_)
        return;
    displacement_ = offset;
    emit displaced(offset);
}

void NotchPanel::orderFront()
{
    winId();
    X11::makeStickyAboveSkipTaskbar(this);
    show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        raise();
}
