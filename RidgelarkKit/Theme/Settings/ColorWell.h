#pragma once
// A colour well of the settings page: a rounded sample of one colour role of the current theme
// (over a checkerboard, so opacity shows). Clicking it opens the colour panel; every colour the
// panel reports is emitted through colorPicked().
#include "Theme/ThemedControl.h"
#include "Theme/Theme.h"

#include <QAbstractButton>
#include <QPointer>

class ColorPickerPopover;

class ColorWell : public ThemedControl<QAbstractButton> {
    Q_OBJECT
public:
    // `panel` is shared by the wells of one page; it is connected to a well while that well
    // opened it last.
    ColorWell(ThemeStore* store, ThemeRole role, ColorPickerPopover* panel, QWidget* parent = nullptr);

    ThemeRole role() const { return role_; }
    QColor color() const;
    // What the panel does when the user picks a colour: emits colorPicked().
    void pick(const QColor& color);

    QSize sizeHint() const override { return {44, 22}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void colorPicked(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openPanel();

    ThemeRole role_;
    QPointer<ColorPickerPopover> panel_;
    QMetaObject::Connection panelConnection_;
};
