#pragma once
// A small push button in the colours of the current theme, painted in one of three looks:
// plain (text only), bordered (a soft filled capsule) and prominent (filled with the accent).
#include "Theme/ThemedControl.h"
#include <QAbstractButton>
#include <QColor>
#include <optional>

class ThemedButton : public ThemedControl<QAbstractButton> {
    Q_OBJECT
public:
    enum class Look { plain, bordered, prominent };

    ThemedButton(ThemeStore* store, Look look, QWidget* parent = nullptr);

    Look look() const { return look_; }
    void setLook(Look look);
    // Bordered buttons take their text colour from the accent when tinted.
    void setTinted(bool tinted);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
    bool tinted_ = false;
};
