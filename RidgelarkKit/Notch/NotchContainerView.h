#pragma once
#include "Notch/SwipeTracker.h"

#include <QWidget>
#include <functional>

// The panel's content: reports pointer entry and exit and trackpad swipes, and clips the window
// to the notch outline (square top corners, rounded bottom corners).
class NotchContainerView : public QWidget {
    Q_OBJECT
public:
    explicit NotchContainerView(QWidget* parent = nullptr);

    std::function<void()> onEnter;
    std::function<void()> onExit;
    std::function<void()> onSwipeLeft;
    std::function<void()> onSwipeRight;
    std::function<void()> onSwipeUp;
    std::function<void()> onSwipeDown;

    // Rebuilds the window's clip for the current size.
    void updateMask();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The window's shape follows the view when the view moves inside the window as well.
    void moveEvent(QMoveEvent* event) override;

private:
    SwipeTracker swipes_;
};
