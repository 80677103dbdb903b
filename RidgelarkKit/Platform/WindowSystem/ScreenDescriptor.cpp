/*
 * Turns Qt's screens into descriptors in y-up global coordinates and reports changes to them. Both
 * screen queries go through `describe`, which flips each rectangle about an axis taken from the
 * primary screen at that moment. Nothing is cached, so after a change callers query again. The
 * platform's name alone decides whether there is a display and whether windows can be placed.
 */
#include "Platform/WindowSystem/ScreenDescriptor.h"

#include <QGuiApplication>
#include <QScreen>

namespace ScreenCoordinates {

Axis currentAxis()
{
    Axis axis;
    // Without a primary screen the axis stays 0, 0 and a flip merely negates y. Height is used
    // because `QRect::bottom()` is one less than top plus height.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        const QRect g = primary->geometry();
        axis.mainTop = g.top();
        axis.mainHeight = g.height();
    }
    return axis;
}

// In global coordinates the main screen spans y = 0 … mainHeight; in Qt it spans
// mainTop … mainTop + mainHeight, downward.
QRectF toQt(const QRectF& global, const Axis& axis)
{
    // The rectangle's upper edge in global terms becomes its Qt y: with top 0 and height 1080, y
    // 100 and height 200 give 1080 - 300 = 780.
    const double qtY = axis.mainTop + axis.mainHeight - (global.y() + global.height());
    return QRectF(global.x(), qtY, global.width(), global.height());
}

QRectF fromQt(const QRectF& qt, const Axis& axis)
{
    const double y = axis.mainTop + axis.mainHeight - (qt.y() + qt.height());
    return QRectF(qt.x(), y, qt.width(), qt.height());
}

QPointF pointToQt(const QPointF& global, const Axis& axis)
{
    return QPointF(global.x(), axis.mainTop + axis.mainHeight - global.y());
}

QPointF pointFromQt(const QPointF& qt, const Axis& axis)
{
    return QPointF(qt.x(), axis.mainTop + axis.mainHeight - qt.y());
}

} // namespace ScreenCoordinates

ScreenDescriptor QtScreenSource::describe(QScreen* screen)
{
    ScreenDescriptor d;
    d.name = screen->name();
    // The model is preferred; the name stays when the model is empty.
    if (!screen->model().isEmpty())
        d.name = screen->model();
    d.frame = ScreenCoordinates::fromQt(QRectF(screen->geometry()));
    d.visibleFrame = ScreenCoordinates::fromQt(QRectF(screen->availableGeometry()));
    return d;
}

std::vector<ScreenDescriptor> QtScreenSource::screens() const
{
    std::vector<ScreenDescriptor> out;
    for (QScreen* s : QGuiApplication::screens())
        out.push_back(describe(s));
    return out;
}

std::optional<ScreenDescriptor> QtScreenSource::mainScreen() const
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        return describe(s);
    return std::nullopt;
}

void QtScreenSource::followChanges(QObject* context, std::function<void()> changed)
{
    auto watchScreen = [context, changed](QScreen* s) {
        QObject::connect(s, &QScreen::geometryChanged, context, changed);
        QObject::connect(s, &QScreen::availableGeometryChanged, context, changed);
    };
    for (QScreen* s : QGuiApplication::screens())
        watchScreen(s);
    // A screen added later needs its own geometry connections, or its later changes would go
    // unreported.
    QObject::connect(qApp, &QGuiApplication::screenAdded, context, [watchScreen, changed](QScreen* s) {
        watchScreen(s);
        changed();
    });
    QObject::connect(qApp, &QGuiApplication::screenRemoved, context, changed);
    QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, context, changed);
}

bool QtScreenSource::hasDisplay() const
{
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

bool QtScreenSource::placesWindows() const
{
    return !onQtWaylandPlatform();
}

bool isQtWaylandPlatform(const QString& platformName)
{
    return platformName.startsWith(QLatin1String("wayland"));
}

bool onQtWaylandPlatform()
{
    return isQtWaylandPlatform(QGuiApplication::platformName());
}
