/*
 * Fits text to a width by shrinking its font in steps, then cutting it with an ellipsis, and
 * paints the result. Single lines and wrapped blocks go through bounded caches keyed by their
 * text, font and limits, so an unchanged repaint takes its layout from there. A wrapped block is
 * first broken into lines, which are then painted one by one as single lines. TextLine holds one
 * text with its font and remembers its measurements until a setter changes what they rest on; its
 * painting shares the single-line cache.
 */
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/KeptResults.h"

#include "Theme/Theme.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// Counts the fittings and measurings done, not results taken from a cache; layoutCount() reports
// it.
quint64 layouts = 0;

// Shrinks `font` until `text` fits `width` or `minimumScale` is reached.
QFont shrunkFont(const QFont& font, const QString& text, double width, double minimumScale)
{
    QFont f = font;
    // A font is sized in pixels or in points; pixelSize() is -1 for one set in points, and the
    // shrunk font keeps the unit.
    const double full = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width || minimumScale >= 1.0 || full <= 0 || natural <= 0)
        return f;
    // The size is rounded down to a half so that the text does not outgrow the width again. A
    // 12-point text 100 wide in a width of 80 gets scale 0.8, so 9.6 becomes 9.5 points; a pixel
    // size drops the half as well and becomes 9.
    const double scale = std::clamp(width / natural, std::clamp(minimumScale, 0.1, 1.0), 1.0);
    const double size = std::max(1.0, std::floor(full * scale * 2) / 2);
    if (font.pixelSize() > 0)
        f.setPixelSize(std::max(1, static_cast<int>(size)));
    else
        f.setPointSizeF(size);
    return f;
}

// A text fitted to a width and laid out once: the shrunk font, the cut text and its glyphs.
struct FittedLine {
    QFont font;
    QStaticText glyphs;
    double width = 0;
    double height = 0;
};

// Holds what the layout depends on. Colour and alignment are applied when painting, so lines that
// differ just in those share one entry.
struct FitKey {
    QString text;
    QFont font;
    double width;
    double minimumScale;
    bool operator==(const FitKey&) const = default;
};

size_t qHash(const FitKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.font, k.width, k.minimumScale);
}

// The lines drawn lately, so that a tile repainting with the same texts lays none of them out
// again. Bounded: when full it starts afresh.
const FittedLine& fittedLine(const QString& text, const QFont& font, double width, double minimumScale)
{
    static KeptResults<FitKey, FittedLine> kept(512);
    return kept.get(FitKey{text, font, width, minimumScale}, [&] {
        ++layouts;
        FittedLine line;
        line.font = shrunkFont(font, text, width, minimumScale);
        // At the smallest scale the text may still be too wide, so the ellipsis is worked out in
        // the shrunk font.
        const QFontMetricsF metrics(line.font);
        // One line, as drawText's single-line flag gives it: every break or tab shows as a space.
        QString shown = metrics.elidedText(text, Qt::ElideRight, width);
        for (QChar& c : shown)
            if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = u' ';
        line.glyphs.setText(shown);
        line.glyphs.setTextFormat(Qt::PlainText);
        line.glyphs.setPerformanceHint(QStaticText::AggressiveCaching);
        // Lays the glyphs out in the shrunk font now; the size read next would otherwise not be
        // that of this font.
        line.glyphs.prepare(QTransform(), line.font);
        line.width = line.glyphs.size().width();
        line.height = metrics.height();
        return line;
    });
}

// Draws a fitted line in `rect` at `alignment` where QPainter::drawText would put it.
void drawFitted(QPainter& painter, const QRectF& rect, const FittedLine& line, const QColor& color,
                Qt::Alignment alignment)
{
    // Without a horizontal or vertical flag the line stands at the left and top.
    double x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - line.width;
    else if (alignment & (Qt::AlignHCenter | Qt::AlignJustify))
        x = rect.left() + (rect.width() - line.width) / 2;
    double y = rect.top();
    if (alignment & Qt::AlignBottom)
        y = rect.bottom() - line.height;
    else if (alignment & Qt::AlignVCenter)
        y = rect.top() + (rect.height() - line.height) / 2;
    // The clip, font and pen set here must not reach what the tile paints next.
    painter.save();
    // As drawText does: a line that does not fit its rectangle is clipped to it.
    if (line.height > rect.height() || line.width > rect.width())
        painter.setClipRect(rect, Qt::IntersectClip);
    painter.setFont(line.font);
    painter.setPen(color);
    painter.drawStaticText(QPointF(x, y), line.glyphs);
    painter.restore();
}

} // namespace

void TileText::drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                        const QColor& color, Qt::Alignment alignment, double minimumScale)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    drawFitted(painter, rect, fittedLine(text, font, rect.width(), minimumScale), color, alignment);
}

quint64 TileText::layoutCount()
{
    return layouts;
}

// Finds one size for several texts, so that they look alike side by side: the widest in the full
// font decides. An empty list gives the font back unchanged.
QFont TileText::commonFont(const QStringList& texts, const QFont& font, double width, double minimumScale)
{
    ++layouts;
    QString widest;
    double widestW = -1;
    const QFontMetricsF fm(font);
    for (const QString& t : texts) {
        const double a = fm.horizontalAdvance(t);
        if (a > widestW) {
            widestW = a;
            widest = t;
        }
    }
    return shrunkFont(font, widest, width, minimumScale);
}

namespace {

// Shrinks the font until the widest word fits, breaks the text, and shrinks further while the
// lines do not hold all of it.
TileText::Wrapped wrapWords(const QString& text, const QFont& font, double width, int maxLines, double minimumScale,
                            QTextOption::WrapMode mode)
{
    TileText::Wrapped out;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString widest;
    double widestW = -1;
    for (const QString& w : words) {
        const double a = QFontMetricsF(font).horizontalAdvance(w);
        if (a > widestW) {
            widestW = a;
            widest = w;
        }
    }
    // Single spaces between the words let the broken lines be joined again and compared with this
    // text: a word split in two or an ellipsis makes them differ.
    const QString joined = words.join(QLatin1Char(' '));
    const int lines = std::max(1, maxLines);
    out.font = shrunkFont(font, widest, width, minimumScale);
    out.lines = TileText::breakLines(joined, out.font, width, lines, mode);
    // Where the whole text does not fit the lines, the font goes on shrinking, down to its
    // smallest, until it does: lines that hold more words each, rather than a short first line
    // and a cut word on the last. Still too long at the smallest, the text shows most there.
    const auto whole = [&](const QStringList& broken) { return broken.join(QLatin1Char(' ')) == joined; };
    const bool pixels = font.pixelSize() > 0;
    const double full = pixels ? font.pixelSize() : font.pointSizeF();
    if (!whole(out.lines) && minimumScale < 1.0 && full > 0) {
        // The lower limit follows the same rounding as shrunkFont(): 12 points at a scale of 0.7
        // give 8.4, so 8. From 10 points the loop then tries 9.5, 9, 8.5 and 8.
        const double smallest = std::max(1.0, std::floor(full * std::clamp(minimumScale, 0.1, 1.0) * 2) / 2);
        const double step = pixels ? 1.0 : 0.5;
        double size = pixels ? out.font.pixelSize() : out.font.pointSizeF();
        // The small tolerance keeps a rounding error from leaving out the smallest size.
        while (size - step >= smallest - 1e-9) {
            size -= step;
            QFont smaller = font;
            if (pixels)
                smaller.setPixelSize(static_cast<int>(size));
            else
                smaller.setPointSizeF(size);
            out.font = smaller;
            out.lines = TileText::breakLines(joined, out.font, width, lines, mode);
            if (whole(out.lines))
                break;
        }
    }
    out.lineHeight = std::ceil(QFontMetricsF(out.font).height());
    return out;
}

// The line limit and the wrap mode belong to the key, since either can change the breaks and with
// them the font size.
struct WrapKey {
    QString text;
    QFont font;
    double width;
    int maxLines;
    double minimumScale;
    QTextOption::WrapMode mode;
    bool operator==(const WrapKey&) const = default;
};

size_t qHash(const WrapKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.font, k.width, k.maxLines, k.minimumScale, int(k.mode));
}

} // namespace

QStringList TileText::breakLines(const QString& text, const QFont& font, double width, int maxLines,
                                 QTextOption::WrapMode mode)
{
    // An empty text, no width or no lines gives an empty list.
    QStringList lines;
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the line's length is read, as it decides how much text
        // the line takes.
        line.setLineWidth(width);
        // The last allowed line is given all the remaining text rather than what the layout would
        // put on it, so an ellipsis shows that something was cut. With two lines and "three four"
        // left over, a narrow width may show "three…".
        if (lines.size() == maxLines - 1)
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
        else
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

TileText::Wrapped TileText::wrap(const QString& text, const QFont& font, double width, int maxLines,
                                 double minimumScale, QTextOption::WrapMode mode)
{
    // Kept like the single lines: a tile that repaints with the same text measures no word again.
    static KeptResults<WrapKey, Wrapped> kept(256);
    return kept.get(WrapKey{text, font, width, maxLines, minimumScale, mode}, [&] {
        // Reached when no kept result matches, so the count stands still while a tile repaints the
        // same block.
        ++layouts;
        return wrapWords(text, font, width, maxLines, minimumScale, mode);
    });
}

void TileText::drawWrapped(QPainter& painter, const QRectF& rect, const Wrapped& text, const QColor& color,
                           Qt::Alignment alignment)
{
    double y = rect.top();
    if (alignment & Qt::AlignVCenter)
        y += (rect.height() - text.height()) / 2;
    else if (alignment & Qt::AlignBottom)
        y = rect.bottom() - text.height();
    // The block's vertical place is settled above; within its own line height each line is
    // centred, and just the horizontal flags carry over.
    const Qt::Alignment horizontal = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    for (const QString& line : text.lines) {
        drawLine(painter, QRectF(rect.left(), y, rect.width(), text.lineHeight), line, text.font, color, horizontal);
        y += text.lineHeight;
    }
}

// The height and ascent stay, as they depend on the font alone.
void TextLine::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    valid_ = false;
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

// The scale changes the fit but not the natural width or the height, so those measurements are
// kept.
void TextLine::setMinimumScale(double scale)
{
    if (scale == minimumScale_)
        return;
    minimumScale_ = scale;
    valid_ = false;
}

// Remembers the fit for the last width asked for; asking for two widths in turn fits the text anew
// each time.
void TextLine::fit(double width) const
{
    if (valid_ && fittedWidth_ == width)
        return;
    ++layouts;
    fitted_ = shrunkFont(font_, text_, width, minimumScale_);
    shown_ = QFontMetricsF(fitted_).elidedText(text_, Qt::ElideRight, std::max(0.0, width));
    fittedWidth_ = width;
    valid_ = true;
}

const QFont& TextLine::fittedFont(double width) const
{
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
    // A negative width marks a text not measured since its text or font changed.
    if (natural_ < 0) {
        ++layouts;
        natural_ = QFontMetricsF(font_).horizontalAdvance(text_);
    }
    return natural_;
}

void TextLine::measureFont() const
{
    // The height stands for both values: setFont() resets it alone, and the ascent is measured
    // again with it.
    if (height_ >= 0)
        return;
    const QFontMetricsF metrics(font_);
    height_ = metrics.height();
    ascent_ = metrics.ascent();
}

double TextLine::height() const
{
    measureFont();
    return height_;
}

double TextLine::ascent() const
{
    measureFont();
    return ascent_;
}

void TextLine::draw(QPainter& painter, const QRectF& rect, const QColor& color, Qt::Alignment alignment) const
{
    if (text_.isEmpty() || rect.width() <= 0)
        return;
    // Goes through the shared cache instead of fit(), so lines with equal text, font, width and
    // scale use the same glyphs.
    drawFitted(painter, rect, fittedLine(text_, font_, rect.width(), minimumScale_), color, alignment);
}

void TextLine::drawClipped(QPainter& painter, const QRectF& rect, const QColor& color, Qt::Alignment alignment) const
{
    // A line that fits is drawn as usual; a longer one keeps its full font size and has no
    // ellipsis, just a cut edge.
    const double natural = naturalWidth();
    if (text_.isEmpty() || rect.width() <= 0 || natural <= rect.width()) {
        draw(painter, rect, color, alignment);
        return;
    }
    // Room for the whole line, placed as the alignment says, and the rest cut off at the rectangle.
    QRectF whole = rect;
    // The extra unit keeps rounding from making draw() shrink or shorten the line after all.
    whole.setWidth(natural + 1);
    // With a natural width of 150 in a rectangle 100 wide, the room is 151: right-aligned it
    // starts 51 before the left edge and loses its beginning, centred it sticks out 25.5 on both
    // sides.
    if (alignment & Qt::AlignRight)
        whole.moveRight(rect.right());
    else if (alignment & (Qt::AlignHCenter | Qt::AlignJustify))
        whole.moveCenter(QPointF(rect.center().x(), whole.center().y()));
    painter.save();
    // The clip must be the caller's rectangle, since draw() is handed the wider one.
    painter.setClipRect(rect, Qt::IntersectClip);
    draw(painter, whole, color, alignment);
    painter.restore();
}

void TileText::styleField(QLineEdit& field, const Theme& theme)
{
    field.setStyleSheet(QStringLiteral("QLineEdit { background: rgba(255,255,255,15); border: none; border-radius: 6px;"
                                       " padding: 0 8px; color: %1; }")
                            .arg(theme.textPrimary.color().name(QColor::HexArgb)));
    // The placeholder gets its own dimmer colour through the palette, apart from the text colour
    // in the style sheet.
    QPalette palette = field.palette();
    palette.setColor(QPalette::PlaceholderText, theme.textSecondary.color(0.7));
    field.setPalette(palette);
}
