#pragma once
// The program's widget style: Fusion, with menus readable on the dark palette. Fusion draws a
// menu's dividers and its empty check boxes in shades that vanish on a dark background, so a
// divider could not be seen and a checkable item ("Launch at Login") showed no state while off.
// Here a divider is a line in the text colour at low opacity, and a menu's check box has a visible
// outline, filled in the highlight colour with a white check mark while on.
#include <QProxyStyle>

class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();

    // The divider's colour in a menu of `palette`.
    static QColor separatorColor(const QPalette& palette);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
