/*
 * Paints two things itself, menu separators without text and check boxes inside a QMenu, and hands
 * every other element on to the Fusion base through QProxyStyle. Both branches take their colours
 * from the option's palette, so they follow the palette of the menu being drawn. Each saves the
 * painter, restores it and returns early, so the base style never draws over the result.
 */
#include "Theme/AppStyle.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QColor AppStyle::separatorColor(const QPalette& palette)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.22f);
    return c;
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // The cast gives null for an option of another type, so item is tested before it is read. A
    // separator that carries text is left to the base style, since a bare line would lose the
    // text.
    if (element == CE_MenuItem && item && item->menuItemType == QStyleOptionMenuItem::Separator && item->text.isEmpty()) {
        const QRect r = item->rect;
        const int margin = 6;
        painter->save();
        painter->setPen(QPen(separatorColor(item->palette), 1));
        const int y = r.center().y();
        painter->drawLine(QPoint(r.left() + margin, y), QPoint(r.right() - margin, y));
        painter->restore();
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (element == PE_IndicatorCheckBox && qobject_cast<const QMenu*>(widget)) {
        const bool on = option->state & State_On;
        // The half pixel puts the 1 wide outline on whole pixels: a 16 pixel rectangle at 0 gives
        // a box from 1.5 to 14.5, whose stroke covers pixels 1 and 14 exactly.
        const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor outline = option->palette.color(QPalette::Text);
        outline.setAlphaF(0.55f);
        painter->setPen(QPen(on ? option->palette.color(QPalette::Highlight) : outline, 1));
        painter->setBrush(on ? option->palette.color(QPalette::Highlight) : QColor(Qt::transparent));
        painter->drawRoundedRect(box, 3, 3);
        if (on) {
            QPainterPath check;
            check.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
            check.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
            check.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
            painter->setPen(QPen(option->palette.color(QPalette::HighlightedText), 1.6, Qt::SolidLine, Qt::RoundCap,
                                 Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(check);
        }
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
