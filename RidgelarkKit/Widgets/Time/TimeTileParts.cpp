/*
 * Provides the line height and the two flat buttons that tiles place by hand. QAbstractButton
 * supplies the clicks and the pressed state, while the enter and leave events keep hovered_;
 * painting derives the shade from both. The setters store a value and ask for a repaint, and each
 * button takes its size once, in its constructor.
 */
#include "Widgets/Time/TimeTileParts.h"

#include "Platform/Core/CheckedConversion.h"
#include "Theme/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace TimeTileParts {

// Rounded up so that a line with a fractional height is not cut off.
double lineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}

} // namespace TimeTileParts

TileSymbolButton::TileSymbolButton(QString symbol, double pixelSize, QColor color, double side, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), pixelSize_(pixelSize), color_(std::move(color)), side_(side)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // The size comes from side_ alone, so a later change of symbol does not alter the button's
    // size or its neighbours' places.
    resize(sizeHint());
}

void TileSymbolButton::setSymbol(const QString& symbol)
{
    // Views set the symbol on every refresh, so an unchanged one returns early and costs no
    // repaint.
    if (symbol_ == symbol)
        return;
    symbol_ = symbol;
    update();
}

void TileSymbolButton::setColor(const QColor& color)
{
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void TileSymbolButton::setCircle(std::optional<QColor> circle)
{
    circle_ = std::move(circle);
    update();
}

QSize TileSymbolButton::sizeHint() const
{
    const int s = CheckedConversion::clampedInt(std::ceil(side_), 1, 1000, 1);
    return QSize(s, s);
}

void TileSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    if (circle_) {
        p.setPen(Qt::NoPen);
        p.setBrush(*circle_);
        // The shorter side is the diameter, which keeps the circle round if the button is resized
        // to an oblong.
        const double d = std::min(r.width(), r.height());
        p.drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
    }
    // The shade is worked out on a copy, so color_ survives. Pressed wins over hovered, and its
    // 0.6 multiplies the colour's own alpha: 0.5 becomes 0.3.
    QColor c = color_;
    if (isDown())
        c.setAlphaF(c.alphaF() * 0.6);
    else if (hovered_)
        c = c.lighter(120);
    Symbols::paint(p, r, symbol_, c, pixelSize_);
}

void TileSymbolButton::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void TileSymbolButton::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

TileTextButton::TileTextButton(const QString& text, QFont font, QColor color, QWidget* parent)
    : QAbstractButton(parent), font_(std::move(font)), color_(std::move(color))
{
    // The text must be set before resize(), because sizeHint() measures it.
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
}

void TileTextButton::setColor(const QColor& color)
{
    color_ = color;
    update();
}

QSize TileTextButton::sizeHint() const
{
    const QFontMetricsF fm(font_);
    // The width is rounded up and given 2 more pixels: an advance of 20.3 makes a button 23 wide.
    return QSize(CheckedConversion::clampedInt(std::ceil(fm.horizontalAdvance(text())) + 2, 1, 10000, 1),
                 CheckedConversion::clampedInt(std::ceil(fm.height()), 1, 10000, 1));
}

void TileTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QColor c = color_;
    if (isDown())
        c.setAlphaF(c.alphaF() * 0.6);
    else if (hovered_)
        c = c.lighter(130);
    p.setFont(font_);
    p.setPen(c);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void TileTextButton::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void TileTextButton::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}
