/*
 * Puts the role's colour, with its opacity multiplied by opacity_, into the palette's WindowText,
 * which QLabel draws its text with; recolor() runs at construction, in setRole() and on theme
 * changes.
 */
#include "Theme/ThemedLabel.h"

#include "Theme/ThemeStore.h"

ThemedLabel::ThemedLabel(ThemeStore* store, ThemeRole role, const QFont& font, QWidget* parent)
    : ThemedControl(store, parent), role_(role)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    recolor();
}

void ThemedLabel::setRole(ThemeRole role, double opacity)
{
    role_ = role;
    opacity_ = opacity;
    recolor();
}

void ThemedLabel::recolor()
{
    const Theme theme = currentTheme();
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, theme.role(role_).color(opacity_));
    setPalette(pal);
}
