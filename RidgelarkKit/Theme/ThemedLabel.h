#pragma once
// A plain-text label in one colour role of the current theme; it recolours when the theme
// changes.
#include "Theme/ThemedControl.h"
#include "Theme/Theme.h"

#include <QLabel>

class ThemedLabel : public ThemedControl<QLabel> {
    Q_OBJECT
public:
    ThemedLabel(ThemeStore* store, ThemeRole role, const QFont& font, QWidget* parent = nullptr);

    void setRole(ThemeRole role, double opacity = 1.0);

protected:
    void themeChanged() override { recolor(); }

private:
    void recolor();

    ThemeRole role_;
    double opacity_ = 1.0;
};
