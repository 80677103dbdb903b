/*
 * Shows the current item's label on a compact button and offers all items in a menu filled anew
 * from the items, the selection and the theme at each request. A click runs openMenu(), which gets
 * the menu through menu() and rebuildMenu(); a chosen action comes back as picked(). Choosing
 * leaves current_ alone: the label moves when setCurrentIndex() is called.
 */
#include "Theme/Settings/SettingsMenuPicker.h"

#include "Theme/Colors.h"
#include "Theme/Settings/SettingsCard.h"
#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"
#include "Theme/Symbols.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {
QString css(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}
} // namespace

SettingsMenuPicker::SettingsMenuPicker(ThemeStore* store, QWidget* parent) : ThemedControl(store, parent)
{
    repaintOnHover();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(Fonts::system(11, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, &SettingsMenuPicker::openMenu);
}

void SettingsMenuPicker::setItems(const QStringList& labels)
{
    items_ = labels;
    // The selection is kept by position, not by label: with index 3 selected, a list of three
    // items clears it, while a list of five keeps 3 whatever its label now is.
    if (current_ >= items_.size())
        current_ = -1;
    // The size hint follows the widest label and the size policy is fixed, so the layout has to
    // ask for the hint again.
    updateGeometry();
    update();
}

void SettingsMenuPicker::setCurrentIndex(int index)
{
    // The index is checked against the items present now, so setItems() has to come first; an
    // index outside them becomes -1. No signal is emitted, so this can be called while handling
    // picked().
    current_ = index >= 0 && index < items_.size() ? index : -1;
    update();
}

QString SettingsMenuPicker::currentText() const
{
    return current_ >= 0 ? items_.at(current_) : QString();
}

// The menu is created once as a child of the picker and refilled on each call, which deletes the
// earlier actions: pointers to them must not be kept.
QMenu* SettingsMenuPicker::menu()
{
    if (!menu_) {
        menu_ = new QMenu(this);
        menu_->setObjectName(QStringLiteral("settingsPickerMenu"));
    }
    rebuildMenu();
    return menu_;
}

void SettingsMenuPicker::rebuildMenu()
{
    const Theme theme = currentTheme();
    menu_->clear();
    QColor base = theme.surface.color();
    // The surface colour may be translucent; the menu's background is made opaque before it is
    // lightened.
    base.setAlphaF(1.0);
    const QColor selectedText = QColor(Qt::white);
    menu_->setFont(Fonts::system(12));
    menu_->setStyleSheet(QStringLiteral(
        "QMenu { background: %1; border: 1px solid rgba(255,255,255,0.14); border-radius: 8px; padding: 4px; }"
        "QMenu::item { color: %2; padding: 4px 16px 4px 8px; border-radius: 5px; }"
        "QMenu::item:selected { background: %3; color: %4; }"
        "QMenu::indicator { width: 12px; height: 12px; padding-left: 4px; }")
                             .arg(css(base.lighter(125)), css(theme.textPrimary.color()), css(theme.accent.color()),
                                  css(selectedText)));
    for (int i = 0; i < items_.size(); ++i) {
        QAction* action = menu_->addAction(items_.at(i));
        action->setCheckable(true);
        // Setting the check mark does not emit triggered, so filling the menu reports no pick. A
        // click flips the action's own mark, and the next rebuild sets it from current_ again.
        action->setChecked(i == current_);
        connect(action, &QAction::triggered, this, [this, i] { emit picked(i); });
    }
}

void SettingsMenuPicker::openMenu()
{
    QMenu* m = menu();
    m->setMinimumWidth(width());
    // popup() returns at once; the choice arrives later through the actions' connections.
    m->popup(mapToGlobal(QPoint(0, height() + 2)));
}

QSize SettingsMenuPicker::sizeHint() const
{
    // Measuring all items keeps the button's width steady as the selection changes. A widest label
    // of 60 gives 96; painting takes 1 for the frame and 34 for the text's margins, which leaves
    // 61.
    int widest = 0;
    for (const QString& item : items_)
        widest = std::max(widest, fontMetrics().horizontalAdvance(item));
    return {widest + 10 + 6 + 12 + 8, 22};
}

void SettingsMenuPicker::paintEvent(QPaintEvent*)
{
    const Theme theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = paintSettingsControlFrame(p, rect(), QColor(255, 255, 255, isDown() ? 46 : isHovered() ? 36 : 24),
                                               QColor(255, 255, 255, 22));

    p.setPen(theme.textPrimary.color());
    p.setFont(font());
    const QRectF textRect = r.adjusted(10, 0, -24, 0);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(currentText(), Qt::ElideRight, static_cast<int>(textRect.width())));

    // The chevron well at the trailing edge, in the accent colour.
    const QRectF well(r.right() - 18, r.top() + 3, 15, r.height() - 6);
    QPainterPath wellPath;
    wellPath.addRoundedRect(well, 4, 4);
    p.fillPath(wellPath, theme.accent.color(0.9));
    const QColor mark = Colors::readableOn(theme.accent.color());
    // Each mark is given half the well, extended 3 outwards and 1 past the middle. In a well 15
    // high the boxes run from -3 to 8.5 and from 6.5 to 18, equal in height and mirrored about the
    // centre.
    Symbols::paint(p, well.adjusted(0, -3, 0, -well.height() / 2 + 1), sym("chevron.up"), mark, 10);
    Symbols::paint(p, well.adjusted(0, well.height() / 2 - 1, 0, 3), sym("chevron.down"), mark, 10);
}
