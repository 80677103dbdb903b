#include "Theme/ThemedLabel.h"

#include "Theme/ThemeStore.h"

ThemedLabel::ThemedLabel(ThemeStore* store, ThemeRole role, const QFont& font, QWidget* parent)
    : QLabel(parent), store_(store), role_(role)
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    setAttribute(Qt::WA_TranslucentBackground);
    if (store_)
        connect(store_, &ThemeStore::currentChanged, this, &ThemedLabel::recolor);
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
    const Theme theme = store_ ? store_->current() : Theme::defaultTheme();
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, theme.role(role_).color(opacity_));
    setPalette(pal);
}
