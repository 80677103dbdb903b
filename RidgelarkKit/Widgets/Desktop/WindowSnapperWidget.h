#pragma once
// The window snapper tile ("window_snapper"): moves the active window of another program to a
// half, the whole or the centre of its screen's work area. Where windows of other programs cannot
// be moved (no EWMH window manager, or a Wayland session) the tile shows its lock state.
#include "Platform/Time/Scheduler.h"
#include "Widgets/Kit/TileClick.h"
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QMargins>
#include <QRect>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

class WindowMover;

enum class SnapAction { leftHalf, rightHalf, topHalf, bottomHalf, fullScreen, center };

namespace SnapActions {
inline constexpr SnapAction kAll[] = {SnapAction::leftHalf,   SnapAction::rightHalf,  SnapAction::topHalf,
                                      SnapAction::bottomHalf, SnapAction::fullScreen, SnapAction::center};
// "Left", "Right", "Top", "Bottom", "Full", "Center": also the button labels.
QString toString(SnapAction action);
std::optional<SnapAction> fromString(const QString& text);
} // namespace SnapActions

class WindowSnapper {
public:
    struct Request {
        QPoint frameTopLeft; // where the frame's corner goes (y down)
        QSize clientSize;    // the window inside its frame
        bool operator==(const Request&) const = default;
    };

    // The target of an action in y-up coordinates (origin at the bottom left of the first
    // screen), from a visible frame in the same coordinates.
    static QRectF target(SnapAction action, const QRectF& visibleYUp);
    // The whole computation: the work area (y down) is taken into y-up coordinates with the
    // first screen's height (1080 when no screen is known), the target computed there and
    // brought back; the window manager's frame is then taken off the window's size.
    static Request request(SnapAction action, const QRect& workArea, std::optional<int> firstScreenHeight,
                           const QMargins& extents);

    enum class Outcome {
        moved,
        cannotMove, // windows of other programs cannot be moved here
        noWindow,   // no window of another program is active
        outOfReach, // the active window is not an X11 window (a Wayland program's, under XWayland)
    };
    // Snaps the active window of another program; nothing happens when windows cannot be moved
    // or none that can be is active.
    static Outcome snapFrontmostWindow(WindowMover& mover, SnapAction action);
};

struct WindowSnapperWidget {
    static WidgetDefinition definition();
};

class WindowSnapperView : public TileView {
    Q_OBJECT
public:
    WindowSnapperView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                      QWidget* parent = nullptr);

    bool hasPermission() const { return hasPermission_; }
    // The notice that the active window cannot be moved, shown for a while after a snap found it.
    bool showsOutOfReach() const { return outOfReachShown_; }
    static QString outOfReachText(WidgetSize size);
    const TileTaps& taps() const { return taps_; }
    // The accent rectangle of an action's monitor preview inside an area of `size`.
    static QRectF previewRect(SnapAction action, const QSizeF& size);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tick(const QDateTime& now) override;

private:
    void checkTrust();
    void paintPreview(QPainter& p, const QRectF& r, SnapAction action) const;
    void snap(SnapAction action);

    bool hasPermission_ = false;
    bool outOfReachShown_ = false;
    std::unique_ptr<ScheduledWork> outOfReachEnd_;
    TileTaps taps_;
    TileClick<int, -1> click_;
};
