/*
 * Stores the shared state, and sets each value before its signal, so that a slot reading it back
 * sees the new one.
 */
#include "Widgets/Kit/TileInteraction.h"

void TileInteraction::setFlippedWidgetID(const std::optional<QUuid>& v)
{
    if (flippedWidgetID_ == v)
        return;
    flippedWidgetID_ = v;
    emit flippedWidgetIDChanged();
}

void TileInteraction::setDragging(bool v)
{
    if (isDragging_ == v)
        return;
    isDragging_ = v;
    emit isDraggingChanged();
}

void TileInteraction::setOptionsOpen(bool v)
{
    if (optionsOpen_ == v)
        return;
    optionsOpen_ = v;
    emit optionsOpenChanged();
}
