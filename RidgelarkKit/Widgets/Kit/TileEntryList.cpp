/*
 * Builds the entry line of a list tile, styles it when made and again on a theme change, and
 * offers each press to the recorded tap areas before the base view gets it.
 */
#include "Widgets/Kit/TileEntryList.h"

#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Widgets/Kit/TileText.h"

#include <QLineEdit>
#include <QMouseEvent>

void TileEntryList::makeField(const QString& placeholder)
{
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(placeholder);
    field_->setFrame(false);
    field_->setFont(TileText::font(10));
    if (env().keyboard)
        env().keyboard->attach(field_, KeyboardFocus::AfterReturn::keep); // one entry after another
    connect(field_, &QLineEdit::returnPressed, this, [this] { entered(); });
    themeChanged();
}

void TileEntryList::themeChanged()
{
    if (field_)
        TileText::styleField(*field_, theme());
}

void TileEntryList::mousePressEvent(QMouseEvent* event)
{
    // A preview runs no tap action; its presses go straight to the base view.
    if (!isPreview() && taps_.tap(event->position()))
        event->accept();
    else
        TileView::mousePressEvent(event);
}
