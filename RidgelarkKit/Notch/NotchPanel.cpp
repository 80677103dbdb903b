#include "Notch/NotchPanel.h"

#include "Theme/Colors.h"
#include "Platform/Core/Log.h"
#include "Platform/WindowSystem/LayerShell.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Platform/WindowSystem/X11.h"
#include "Theme/AppearanceSettings.h"

#include <QApplication>
#include <QMoveEvent>
#include <algorithm>

NotchPanel::NotchPanel(const AppearanceSettings* appearance, bool hasDisplay, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint |
                          Qt::WindowDoesNotAcceptFocus),
      appearance_(appearance), hasDisplay_(hasDisplay), motion_(appearance)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The panel is never the active window, and Qt shows tooltips only in the active window
    // unless told otherwise.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Ridgelark"));
    setGeometry(0, 0, 200, 32);
    // Where the compositor offers layer shell the window is a layer surface, above every window
    // at the top of its screen.
    LayerShell::attach(this);
    // A step comes at most every kStepMs: the translucent window is painted anew on each, and
    // the spring's timer wakes no more often than that.
    motion_.setFrameInterval(kStepMs);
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

void NotchPanel::setFrameGlobal(const QRectF& frame, PanelMotion motion)
{
    frameGlobal_ = frame;
    const bool animate = motion.curve != PanelMotion::Curve::none && isVisible() && hasDisplay_ &&
                         !AppearanceSettings::reducesMotion(appearance_) && shownGlobal_ != frame;
    motion_.stop();
    if (!animate) {
        moving_ = false;
        shownGlobal_ = frame;
        applyGeometry();
        traceSettled();
        return;
    }
    moveFrom_ = shownGlobal_;
    moving_ = true;
    applyGeometry(); // the window takes the union of both frames once, for the whole move
    // The first step comes on the next display frame (a hover waits for it); the later ones keep
    // the pace of kStepMs.
    motion_.setFrameInterval(kFirstStepMs);
    auto step = [this](double t) {
        motion_.setFrameInterval(kStepMs);
        // The shape stays within the window: a spring's overshoot is not drawn.
        const QRectF next = Interpolation::lerp(moveFrom_, frameGlobal_, std::clamp(t, 0.0, 1.0));
        // Within a pixel of the end the move is over; the spring's remaining tail shows nothing.
        const bool done = !motion_.isRunning() ||
                          ScreenCoordinates::toQt(next).toAlignedRect() == ScreenCoordinates::toQt(frameGlobal_).toAlignedRect();
        if (done)
            motion_.stop();
        // The spring's tail moves less than a pixel per step: such steps draw nothing new.
        if (!done && ScreenCoordinates::toQt(next).toAlignedRect() == ScreenCoordinates::toQt(shownGlobal_).toAlignedRect())
            return;
        shownGlobal_ = next;
        if (done) {
            moving_ = false;
            shownGlobal_ = frameGlobal_;
        }
        applyGeometry();
        if (done)
            traceSettled();
    };
    if (motion.curve == PanelMotion::Curve::spring)
        motion_.animate(0, 1, motion.response, motion.damping, step);
    else
        motion_.easeOut(0, 1, motion.seconds, step);
}

void NotchPanel::traceSettled() const
{
    if (tracesSettling_)
        trace(QStringLiteral("Panel frame settled"));
}

QRect NotchPanel::toWindow(const QRectF& global) const
{
    return ScreenCoordinates::toQt(global).toAlignedRect().translated(-requestedQt_.topLeft());
}

QRect NotchPanel::shownRect() const
{
    return toWindow(shownGlobal_);
}

QRect NotchPanel::targetRect() const
{
    return toWindow(frameGlobal_);
}

QRectF NotchPanel::spanGlobal() const
{
    return moving_ ? frameGlobal_.united(moveFrom_) : frameGlobal_;
}

QRect NotchPanel::spanRect() const
{
    return toWindow(spanGlobal());
}

void NotchPanel::applyGeometry()
{
    // The window holds the span, or the larger window kept from before that holds it too.
    const QRectF span = spanGlobal();
    if (!keptWindow_.contains(span))
        keptWindow_ = QRectF();
    const QRectF windowGlobal = keptWindow_.isEmpty() ? span : keptWindow_;
    // At rest at its own size: this is the window a later smaller panel keeps.
    if (!moving_ && windowGlobal == frameGlobal_)
        keptWindow_ = windowGlobal;
    QRectF placed = windowGlobal;
    if (!widthHeld_.isEmpty()) {
        const double left = std::min(placed.left(), widthHeld_.left());
        const double right = std::max(placed.right(), widthHeld_.right());
        placed = QRectF(left, placed.y(), right - left, placed.height());
    }
    const QRect windowQt = ScreenCoordinates::toQt(placed).toAlignedRect();
    requestedQt_ = windowQt;
    if (geometry() != windowQt)
        setGeometry(windowQt);
    if (content_ && content_->geometry() != QRect(QPoint(0, 0), windowQt.size()))
        content_->setGeometry(QRect(QPoint(0, 0), windowQt.size()));
    emit shownChanged();
}

void NotchPanel::keepWidthOf(const QRectF& widest)
{
    if (widest == widthHeld_)
        return;
    widthHeld_ = widest;
    applyGeometry();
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
    if (!watchingCovers_) {
        // A click on another dock (a taskbar in the same layer) restacks it over the panel:
        // the panel goes back on top, where its collapsed shape can be reached.
        watchingCovers_ = true;
        X11::watchCovering(this, [this] { raiseAboveOthers(); });
        X11::neverDemandAttention(this);
    }
    raiseAboveOthers();
}

void NotchPanel::raiseAboveOthers()
{
    if (!isVisible() || !hasDisplay_)
        return;
    // Raised over an open menu of ours, the panel would hide it (without a window manager nothing
    // keeps a menu above other windows); the menu holds the pointer while it is open anyway.
    if (QApplication::activePopupWidget())
        return;
    // Through the window manager where one takes the request, as a pager asks: a program's own
    // raise is one it may refuse (KWin then marks the panel as demanding attention). Without
    // one, directly.
    if (!X11::restackAbove(this))
        raise();
    // The panel's dialogs (the launcher's chooser, the shortcut to pin) stay above it: not every
    // window manager keeps a dialog above the window it is transient for.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && window->windowType() == Qt::Dialog && window->parentWidget() &&
            window->parentWidget()->window() == this && !X11::restackAbove(window))
            window->raise();
}

void NotchPanel::keepWindowWithin(const QRectF& area)
{
    if (keptWindow_.isEmpty() || area.contains(keptWindow_))
        return;
    keptWindow_ = QRectF();
}
