#pragma once
// A checkbox of the settings page: a small rounded box that shows a check mark in the accent
// colour when on, and its label in the theme's primary text colour. Clicking anywhere on it asks
// for the opposite value through toggled(); the owner writes the setting and shows what it
// reads back with setChecked().
#include "Theme/ThemedControl.h"
#include <QAbstractButton>

class SettingsToggle : public ThemedControl<QAbstractButton> {
    Q_OBJECT
public:
    explicit SettingsToggle(ThemeStore* store, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect(int width) const;

};
