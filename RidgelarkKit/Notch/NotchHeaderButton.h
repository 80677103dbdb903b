#pragma once
#include "Theme/PaintCache.h"
#include "Theme/Spring.h"

#include <QColor>
#include <QWidget>
#include <optional>

class AppearanceSettings;
class ThemeStore;

// The round 24 × 24 icon button of the panel header.
class NotchHeaderButton : public QWidget {
    Q_OBJECT
public:
    // An accent-tinted button draws its symbol in the current theme's accent, following changes.
    // `appearance` (may be null: full motion) tells whether the hover grows the button.
    NotchHeaderButton(QString systemImage, QString help, bool accentTinted, ThemeStore* theme,
                      const AppearanceSettings* appearance, QWidget* parent = nullptr);
    const QString& systemImage() const { return systemImage_; }
    // A filled button (the settings page's way back) stands on a disc of the accent with its
    // symbol, a little larger, in the colour readable on it: it is found at a glance on any theme.
    void setFilled(bool filled);
    bool isFilled() const { return filled_; }
    bool isAccentTinted() const { return accentTinted_; }
    bool isHovering() const { return hovering_; }
    // The symbol colour for the current state.
    QColor symbolColor() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setHovering(bool on);
    void draw(QPainter& p) const;

    QString systemImage_;
    bool accentTinted_ = false;
    bool filled_ = false;
    ThemeStore* theme_;
    const AppearanceSettings* appearance_;
    bool hovering_ = false;
    double hover_ = 0; // 0 → 1 as the pointer comes, on the button's spring
    SpringAnimator hoverSpring_;
    PaintCache resting_; // the button at rest
};
