#pragma once
#include "Theme/Spring.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

// How the panel passes from one frame to the next.
struct PanelMotion {
    enum class Curve { none, spring, easeOut };
    Curve curve = Curve::none;
    double response = 0; // spring response, seconds
    double damping = 1;  // spring damping fraction
    double seconds = 0;  // length of an ease-out
    static PanelMotion none() { return {}; }
    static PanelMotion spring(double response, double damping) { return {Curve::spring, response, damping, 0}; }
    static PanelMotion easeOut(double seconds) { return {Curve::easeOut, 0, 1, seconds}; }
};

// The borderless window over the notch: always on top, on every desktop, outside the taskbar and
// pager, and it takes activation neither when shown nor from a click: only a text field asks for
// the keyboard (KeyboardFocus). Frames are set and read in global
// coordinates (y up); the conversion to the X window happens here.
//
// A moving frame does not resize the X window on every step: the window takes the union of the
// shown and the new frame at once, the content view fills it, and only the shown frame (what the
// content draws and the window's shape lets through) travels to the new frame. At the end the
// window takes the new frame. frameGlobal() is always the frame asked for last.
class NotchPanel : public QWidget {
    Q_OBJECT
public:
    // Moves without animation where `appearance` asks for reduced motion (none: full motion).
    // `hasDisplay`: false where windows are drawn off screen; the panel then neither moves in steps
    // nor raises itself.
    NotchPanel(const AppearanceSettings* appearance, bool hasDisplay, QWidget* parent = nullptr);

    // The view that fills the window.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return content_; }

    QRectF frameGlobal() const { return frameGlobal_; }
    // Where the frame asked for last really is on screen: a window manager may keep the window
    // elsewhere (below its own top bar, say). Pointer tests use this, never frameGlobal().
    QRectF placedFrameGlobal() const;
    // How far the window manager keeps the window from where it was asked to be, in Qt's
    // y-down pixels (0,0 when it is where it was asked to be).
    QPoint displacement() const { return displacement_; }
    void setFrameGlobal(const QRectF& frame, PanelMotion motion = PanelMotion::none());
    bool isAnimating() const { return moving_; }
    // The frame shown at this step of a move (the asked-for frame when still), in global
    // coordinates and in the content view's coordinates; and the asked-for frame in the latter.
    QRectF shownGlobal() const { return shownGlobal_; }
    QRect shownRect() const;
    QRect targetRect() const;
    // The size in the window's pixels of a frame given in global points.
    QSize windowSizeOf(const QRectF& global) const { return toWindow(global).size(); }
    // Every frame of the move under way (the asked-for frame when still), in the content view's
    // coordinates. The window holds it and may be larger: a panel that shrank keeps its larger
    // window for a while.
    QRect spanRect() const;

    // Shows the panel above other windows without activating it, and keeps it there: another
    // window restacked over it sends it back on top.
    void orderFront();
    // Puts the shown panel above the other windows of its layer (docks and bars included), and its
    // dialogs above it; not while a menu or popover of the program is open, which stays above.
    void raiseAboveOthers();
    // The larger window a closed panel keeps goes when it would reach outside `area` (the screen's
    // frame, global coordinates): the next frame set (setFrameGlobal) takes a window of its own
    // size, and the panel never lies partly off its screen.
    void keepWindowWithin(const QRectF& area);
    // Where the compositor places the window and keeps its top-left corner as it changes size
    // (Qt's Wayland platform): the window keeps the width of `widest`, the widest frame the panel
    // takes, so that every frame, all centred on it, keeps its place on screen. An empty rectangle:
    // the window takes each frame's own width.
    void keepWidthOf(const QRectF& widest);
    // Whether "Panel frame settled" is traced each time the frame comes to rest (off at first).
    void setTracesSettling(bool on) { tracesSettling_ = on; }

signals:
    // The window manager placed the window somewhere other than where it was asked to be.
    void displaced(QPoint offset);
    // The shown frame, the window or the asked-for frame changed (every step of a move).
    void shownChanged();

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void applyGeometry();
    void traceSettled() const;
    QRectF spanGlobal() const;
    QRect toWindow(const QRectF& global) const;

    QRectF frameGlobal_{0, 0, 200, 32};
    QRectF shownGlobal_{0, 0, 200, 32};
    QRectF moveFrom_;
    bool moving_ = false;
    static constexpr int kStepMs = 32; // two 16 ms display frames
    static constexpr int kFirstStepMs = 16;
    const AppearanceSettings* appearance_;
    const bool hasDisplay_;
    SpringAnimator motion_;
    QPointer<QWidget> content_;
    QRect requestedQt_{0, 0, 200, 32};
    QPoint displacement_;
    bool watchingCovers_ = false;
    bool tracesSettling_ = false;
    // A panel that shrank keeps its larger window (shaped to the panel, the rest neither drawn nor
    // taking the pointer) for as long as it stays smaller, as it keeps its glass: opened again,
    // however late, it grows inside the same window surface, whose memory is already in place, and
    // does not make, fill and wait for a new one on the way. Only a screen too short for it drops
    // it (keepWindowWithin).
    QRectF keptWindow_;
    QRectF widthHeld_;
};
