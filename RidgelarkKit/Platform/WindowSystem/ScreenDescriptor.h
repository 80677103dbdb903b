#pragma once
// What the shell needs to know of a screen. Rectangles are in global desktop coordinates with the
// origin at the bottom left of the main screen and y growing upward; ScreenCoordinates converts to
// and from Qt's y-down coordinates.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QObject;
class QScreen;

struct ScreenDescriptor {
    QString name;                 // the screen's localized name
    QRectF frame;                 // the whole screen
    QRectF visibleFrame;          // without menu bars, panels and docks
    double safeAreaTopInset = 0;  // height of a camera housing at the top edge, 0 without one
    std::optional<QRectF> auxiliaryTopLeftArea;  // usable area left of the housing
    std::optional<QRectF> auxiliaryTopRightArea; // usable area right of the housing
    bool operator==(const ScreenDescriptor&) const = default;
};

// The screens the program can place the panel on.
class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // All screens, in the system's order.
    virtual std::vector<ScreenDescriptor> screens() const = 0;
    // The main screen (the one with the desktop's origin), when there is one.
    virtual std::optional<ScreenDescriptor> mainScreen() const = 0;
    // Runs `changed` while `context` lives whenever a screen comes or goes, the main screen changes
    // or a screen's geometry or work area changes.
    virtual void followChanges(QObject* context, std::function<void()> changed) = 0;
    // Whether windows are shown on a display at all: false where they are drawn off screen (the
    // render harness), where there is nothing to animate, raise or put in a tray.
    virtual bool hasDisplay() const = 0;
    // Whether a window goes where the program puts it. Not on Qt's Wayland platform: there the
    // compositor places each window and, when the window changes size, keeps its top-left corner.
    virtual bool placesWindows() const = 0;
};

// Whether `platformName` is Qt's Wayland platform, under any of its plugin names ("wayland",
// "wayland-egl", ...); without a name, the platform the application runs on.
bool isQtWaylandPlatform(const QString& platformName);
bool onQtWaylandPlatform();

// Converts between global coordinates (y up, origin bottom left of the main screen) and Qt's
// virtual-desktop coordinates (y down). The one place where the two meet.
namespace ScreenCoordinates {
// Height of the main screen in Qt's coordinates together with its top: the y-flip axis.
struct Axis {
    double mainTop = 0;     // Qt y of the main screen's top edge
    double mainHeight = 0;  // the main screen's height
};
Axis currentAxis();
QRectF toQt(const QRectF& global, const Axis& axis = currentAxis());
QRectF fromQt(const QRectF& qt, const Axis& axis = currentAxis());
QPointF pointToQt(const QPointF& global, const Axis& axis = currentAxis());
QPointF pointFromQt(const QPointF& qt, const Axis& axis = currentAxis());
}

// Reads the screens from Qt. Linux screens report no camera housing.
class QtScreenSource final : public ScreenSource {
public:
    std::vector<ScreenDescriptor> screens() const override;
    std::optional<ScreenDescriptor> mainScreen() const override;
    void followChanges(QObject* context, std::function<void()> changed) override;
    // False on Qt's offscreen platform.
    bool hasDisplay() const override;
    bool placesWindows() const override;
    static ScreenDescriptor describe(QScreen* screen);
};
