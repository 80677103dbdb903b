#pragma once
#include "Notch/SwipeTracker.h"

#include <QPointer>
#include <QWidget>

// The panel's content: reports pointer entry and exit and trackpad swipes, and clips the window
// to the notch outline (square top corners, rounded bottom corners), over which the compositor
// blurs where it offers to.
class NotchContainerView : public QWidget {
    Q_OBJECT
public:
    explicit NotchContainerView(QWidget* parent = nullptr);

    // The part of the view the panel shows now (all of it when never set): the window's shape,
    // which also takes the pointer, is the notch outline of this rectangle.
    void setShownRect(const QRect& shown);
    QRect shownRect() const { return shown_.isNull() ? rect() : shown_; }
    // Rebuilds the window's clip for the shown rectangle.
    void updateMask();

signals:
    void entered();
    void exited();
    void swipedLeft();
    void swipedRight();
    void swipedUp();
    void swipedDown();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The window's shape follows the view when the view moves inside the window as well.
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Gives the native window the shape of mask_ (once it exists); the pixels a larger shape
    // lets through are painted before it.
    void applyShape();

    SwipeTracker swipes_;
    QRect shown_;
    QRegion mask_;
    QPointer<QWindow> shapedWindow_; // the native window that has the shape of mask_
    QRect shapedGeometry_;           // where that window was when it took the shape
};
