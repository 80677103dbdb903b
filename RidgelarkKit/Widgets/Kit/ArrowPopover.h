#pragma once
// An opaque card in its own popup window with an arrow on its top edge that points at the control
// it was opened from. Editors built on it lay out their fields below `arrowHeight()`.
#include <QColor>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

class KeyboardFocus;
class ScreenSource;
struct Theme;

class ArrowPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr double arrowHeight = 7;

    // `keyboard`: where the popover asks for the keyboard when it is shown (null: it takes none).
    ArrowPopover(const Theme& theme, KeyboardFocus* keyboard, QWidget* parent = nullptr);
    ~ArrowPopover() override;

    // Shows the popover below `anchor` with its arrow on the anchor's bottom centre, kept inside
    // the anchor's window (the panel) where it fits there and on the screen of `screens` it opens
    // on (else the anchor's), and gives it the keyboard. Opened from
    // a tile, it closes when the tile leaves the screen.
    void present(QWidget* anchor, const ScreenSource* screens = nullptr);
    // For an owner that goes while the popover is open: it leaves the screen at once (a popup
    // still shown would take the next click made anywhere) and is deleted once the event under
    // way has returned.
    void discard();

signals:
    void closed();

protected:
    // Where the keyboard goes once the popover is shown.
    virtual void focusFirstField() {}

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPainterPath outline() const;

    QPointer<KeyboardFocus> keyboard_;
    QColor background_;
    QColor border_;
    double arrowX_ = 24;
    // Where the press that is closing the popover landed, outside it.
    QPointer<QWidget> pressedOutside_;
};
