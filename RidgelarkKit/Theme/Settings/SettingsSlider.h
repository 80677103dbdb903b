#pragma once
// A continuous horizontal slider over 0…1, tinted with the accent colour: a thin track, the
// filled part up to the value and a round knob. Dragging or clicking emits valueEdited() with
// every movement; setValue() only shows a value.
#include "Theme/ThemedControl.h"
#include <QWidget>

class SettingsSlider : public ThemedControl<QWidget> {
    Q_OBJECT
public:
    explicit SettingsSlider(ThemeStore* store, QWidget* parent = nullptr);

    double value() const { return value_; }
    void setValue(double value);
    // The value under a horizontal position in the slider (the knob's travel maps to 0…1).
    double valueAt(double x) const;

    QSize sizeHint() const override { return {160, 20}; }

signals:
    void valueEdited(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static constexpr double kKnob = 16;

    double value_ = 0;
    bool dragging_ = false;
};
