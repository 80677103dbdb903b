/*
 * Draws single lines of text that first shrink and then end in an ellipsis when they are too wide.
 * drawLine works the fit out on each call, while TextLine keeps it for texts drawn again and
 * again. Its setters only mark results as stale; fit renews them on demand for one width at a
 * time, so asking for alternating widths measures anew each time.
 */
#include "Widgets/TileText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Shrinks `font` until `text` fits `width` or `minimumScale` is reached.
QFont shrunkFont(const QFont& font, const QString& text, double width, double minimumScale)
{
    QFont f = font;
    // A font set in points reports a pixel size of -1, so the size is read, and later written
    // back, in the unit the font uses.
    const double full = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width || minimumScale >= 1.0 || full <= 0 || natural <= 0)
        return f;
    const double scale = std::clamp(width / natural, std::clamp(minimumScale, 0.1, 1.0), 1.0);
    // Rounded down to half steps, so rounding never enlarges the text: 13 at scale 0.83 is 10.79
    // and becomes 10.5, which a pixel font cuts to 10.
    const double size = std::max(1.0, std::floor(full * scale * 2) / 2);
    if (font.pixelSize() > 0)
        f.setPixelSize(std::max(1, static_cast<int>(size)));
    else
        f.setPointSizeF(size);
    return f;
}

} // namespace

void TileText::drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                        const QColor& color, Qt::Alignment alignment, double minimumScale)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    const QFont f = shrunkFont(font, text, rect.width(), minimumScale);
    // Text still too wide at the smallest scale is cut here.
    const QString shown = QFontMetricsF(f).elidedText(text, Qt::ElideRight, rect.width());
    painter.save();
    painter.setFont(f);
    painter.setPen(color);
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
    painter.restore();
}

void TextLine::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    valid_ = false;
    // -1 means not measured yet. The height stays, as it depends on the font alone.
    natural_ = -1;
}

void TextLine::setFont(const QFont& font)
{
    if (font == font_)
        return;
    font_ = font;
    valid_ = false;
    natural_ = -1;
    height_ = -1;
}

void TextLine::setMinimumScale(double scale)
{
    if (scale == minimumScale_)
        return;
    minimumScale_ = scale;
    // The natural width stays valid, being measured with the unshrunk font.
    valid_ = false;
}

void TextLine::fit(double width) const
{
    if (valid_ && fittedWidth_ == width)
        return;
    fitted_ = shrunkFont(font_, text_, width, minimumScale_);
    shown_ = QFontMetricsF(fitted_).elidedText(text_, Qt::ElideRight, std::max(0.0, width));
    fittedWidth_ = width;
    valid_ = true;
}

const QFont& TextLine::fittedFont(double width) const
{
    // The returned reference is to the cached font, which a later fit for another width
    // overwrites.
    fit(width);
    return fitted_;
}

const QString& TextLine::shownText(double width) const
{
    fit(width);
    return shown_;
}

double TextLine::naturalWidth() const
{
    if (natural_ < 0)
        natural_ = QFontMetricsF(font_).horizontalAdvance(text_);
    return natural_;
}

double TextLine::height() const
{
    if (height_ < 0)
        height_ = QFontMetricsF(font_).height();
    return height_;
}

void TextLine::draw(QPainter& painter, const QRectF& rect, const QColor& color, Qt::Alignment alignment) const
{
    if (text_.isEmpty() || rect.width() <= 0)
        return;
    fit(rect.width());
    painter.save();
    painter.setFont(fitted_);
    painter.setPen(color);
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, shown_);
    painter.restore();
}
