#pragma once
// The button of one preset in the theme grid: a miniature of the preset's notch body with a tile,
// an accent dot and a text bar, and the preset's name below. The swatch of the current theme is
// outlined and glows in its accent colour.
#include "Theme/ThemedControl.h"
#include "Theme/Theme.h"

#include <QAbstractButton>

class ThemeSwatch : public ThemedControl<QAbstractButton> {
    Q_OBJECT
public:
    ThemeSwatch(ThemeStore* store, const Theme& preset, QWidget* parent = nullptr);

    const Theme& preset() const { return preset_; }
    // Whether the current theme is this preset (same id).
    bool isSelected() const;

    QSize sizeHint() const override { return {74, 44 + 4 + 13 + 4}; }
    QSize minimumSizeHint() const override { return {74, 44 + 4 + 13 + 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme preset_;
};
