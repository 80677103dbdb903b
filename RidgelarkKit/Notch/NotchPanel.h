#pragma once
#include <QRectF>
#include <QWidget>

// The borderless window over the notch: always on top, on every desktop, outside the taskbar and
// pager, and it does not take activation when shown. Its frame is set and read in global
// coordinates (y up); the conversion to the X window happens here.
class NotchPanel : public QWidget {
    Q_OBJECT
public:
    explicit NotchPanel(QWidget* parent = nullptr);

    // The frame the program placed the panel at (global coordinates).
    QRectF frameGlobal() const { return frameGlobal_; }
    void setFrameGlobal(const QRectF& frame);

    // Shows the panel above other windows without activating it.
    void orderFront();

    // X11 window hints for a sticky, above-all, taskbar-less window. Called once the native
    // window exists.
    void applyWindowHints();

private:
    QRectF frameGlobal_{0, 0, 200, 32};
};
