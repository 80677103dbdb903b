#pragma once
// The base of the settings page's controls: the current theme (the default theme when no store is
// given), a repaint whenever the theme changes, and the pointer's hover as Qt keeps it. `Base` is the Qt widget class the control extends (QWidget, QAbstractButton, QLabel).
#include "Theme/Theme.h"
#include "Theme/ThemeStore.h"

#include <QWidget>

template <typename Base>
class ThemedControl : public Base {
public:
    explicit ThemedControl(ThemeStore* store, QWidget* parent = nullptr) : Base(parent), store_(store)
    {
        if (store_)
            QObject::connect(store_, &ThemeStore::currentChanged, this, [this] { themeChanged(); });
    }

    ThemeStore* themeStore() const { return store_; }
    // The theme to draw in now.
    Theme currentTheme() const { return store_ ? store_->current() : Theme::defaultTheme(); }
    // Whether the pointer is over the control.
    bool isHovered() const { return this->testAttribute(Qt::WA_UnderMouse); }

protected:
    // For controls that draw their hover: Qt repaints them when the pointer enters or leaves.
    void repaintOnHover() { this->setAttribute(Qt::WA_Hover); }
    // Called when the theme changes; repaints by default.
    virtual void themeChanged() { this->update(); }

private:
    ThemeStore* store_;
};
