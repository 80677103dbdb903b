#pragma once
// The colour panel of the settings page's colour wells: a colour dialog with opacity, drawn by Qt
// itself (never the desktop's own dialog), dark to match the panel. It is not modal; while it is
// open it holds the keyboard (the panel does not take it on its own), and the notch stays open
// while the pointer is over it (its class name marks it as one of our popovers).
#include <QColorDialog>
#include <QPointer>

class KeyboardFocus;
class ScreenSource;

class ColorPickerPopover : public QColorDialog {
    Q_OBJECT
public:
    // `screens`: the screens it is kept on (null: the anchor's screen); they outlive the panel.
    // `keyboard`: where it asks for the keyboard (null: it takes none).
    explicit ColorPickerPopover(const ScreenSource* screens, KeyboardFocus* keyboard, QWidget* parent = nullptr);

    // Shows the panel for a new colour without reporting it as a pick, next to `anchor`'s
    // window, and asks for the keyboard.
    void present(const QColor& color, QWidget* anchor);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    const ScreenSource* screens_ = nullptr;
    QPointer<KeyboardFocus> keyboard_;
};
