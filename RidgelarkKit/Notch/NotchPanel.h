#pragma once
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

// The borderless window over the notch: always on top, on every desktop, outside the taskbar and
// pager, and it does not take activation when shown. Frames are set and read in global
// coordinates (y up); the conversion to the X window happens here.
//
// An animated resize does not resize the X window on every frame: the window takes the union of
// the old and new frames for the length of the animation while the content view (and with it the
// window's shape) moves from the old frame to the new one; at the end the window takes the new
// frame. frameGlobal() is always the frame asked for last.
class NotchPanel : public QWidget {
    Q_OBJECT
public:
    explicit NotchPanel(QWidget* parent = nullptr);

    // The view that fills the panel's current frame.
    void setContentView(QWidget* view);
    QWidget* contentView() const { return content_; }

    QRectF frameGlobal() const { return frameGlobal_; }
    // Where the frame asked for last really is on screen: a window manager may keep the window
    // elsewhere (below its own top bar, say). Pointer tests use this, never frameGlobal().
    QRectF placedFrameGlobal() const;
    // How far the window manager keeps the window from where it was asked to be, in Qt's
    // y-down pixels (0,0 when it is where it was asked to be).
    QPoint displacement() const { return displacement_; }
    void setFrameGlobal(const QRectF& frame, bool animated = false);
    bool isAnimating() const { return anim_.state() == QAbstractAnimation::Running; }

    // Shows the panel above other windows without activating it.
    void orderFront();

    static constexpr int kResizeDurationMs = 200;

signals:
    // The window manager placed the window somewhere other than where it was asked to be.
    void displaced(QPoint offset);

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void applyGeometry();

    QRectF frameGlobal_{0, 0, 200, 32};
    QRectF visibleGlobal_{0, 0, 200, 32};
    QRectF animFrom_;
    QVariantAnimation anim_;
    QPointer<QWidget> content_;
    QRect requestedQt_{0, 0, 200, 32};
    QPoint displacement_;
};
