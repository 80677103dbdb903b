/*
 * Turns mouse positions into a value and paints the result. A left press and each move while
 * dragging go through valueAt() and setValue() before valueEdited() is sent, so listeners get the
 * clamped value. setValue() itself is silent, which lets a listener write the value back without
 * starting a loop.
 */
#include "Theme/Settings/SettingsSlider.h"

#include "Theme/ThemeStore.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

SettingsSlider::SettingsSlider(ThemeStore* store, QWidget* parent) : ThemedControl(store, parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(20);
}

void SettingsSlider::setValue(double value)
{
    // NaN is caught first because std::clamp would let it through to the painting coordinates.
    value_ = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    update();
}

double SettingsSlider::valueAt(double x) const
{
    // At a width of 176 the travel is 160, so x = 88 gives (88 - 8) / 160 = 0.5. The minimum of 1
    // prevents a division by zero when the slider is no wider than its knob.
    const double travel = std::max(1.0, width() - kKnob);
    return std::clamp((x - kKnob / 2) / travel, 0.0, 1.0);
}

void SettingsSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    setValue(valueAt(event->position().x()));
    emit valueEdited(value_);
}

void SettingsSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    setValue(valueAt(event->position().x()));
    emit valueEdited(value_);
}

void SettingsSlider::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = false;
}

void SettingsSlider::paintEvent(QPaintEvent*)
{
    const Theme theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double cy = height() / 2.0;
    // The same end points as in valueAt(), which keeps the knob's centre under the pointer.
    const double left = kKnob / 2, right = width() - kKnob / 2;
    const double x = left + (right - left) * value_;
    const QRectF track(left, cy - 2, right - left, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 36));
    p.drawRoundedRect(track, 2, 2);
    p.setBrush(theme.accent.color());
    p.drawRoundedRect(QRectF(left, cy - 2, x - left, 4), 2, 2);
    // The knob: white with a soft shadow and an accent ring while dragged.
    const QRectF knob(x - kKnob / 2 + 1, cy - kKnob / 2 + 1, kKnob - 2, kKnob - 2);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(knob.translated(0, 1));
    p.setBrush(QColor(245, 245, 247));
    p.setPen(dragging_ ? QPen(theme.accent.color(), 1.5) : QPen(QColor(0, 0, 0, 40), 0.5));
    p.drawEllipse(knob);
}
