/*
 * Measures and draws the pieces the list tiles are built from. Wrapped text goes through one local
 * wrap(), used for both height and drawing, so the space reserved matches the lines painted. The
 * access prompt is laid out in a fixed order: text height, button width and font, button height,
 * then spacing and symbol, since each step needs the results before it. Only after that is
 * anything painted and the button's tap area recorded.
 */
#include "Widgets/Calendar/CalendarTileParts.h"

#include "Theme/Colors.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/KeptResults.h"
#include "Widgets/Kit/TileText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kSymbolSize = 16;
constexpr double kButtonHeight = 20;
constexpr double kSpacing = 6;

// A text as the calendar tiles wrap it: a line break shows as a space, and a word too wide for a
// line is broken inside. Kept with the tiles' other wrapped texts (TileText::wrap).
TileText::Wrapped wrap(const QString& text, const QFont& font, double width, int maxLines)
{
    QString plain = text;
    plain.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return TileText::wrap(plain, font, width, maxLines, 1.0, QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// The font is part of the key because the same title can be measured at different sizes.
struct AdvanceKey {
    QString text;
    QFont font;
    bool operator==(const AdvanceKey&) const = default;
};

size_t qHash(const AdvanceKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.font);
}

// The width of `text` in `font`, kept like the wrapped texts: a prompt measures the same button
// title on every paint.
double advance(const QString& text, const QFont& font)
{
    static KeptResults<AdvanceKey, double> kept(256);
    return kept.get(AdvanceKey{text, font}, [&] { return QFontMetricsF(font).horizontalAdvance(text); });
}
} // namespace

double CalendarTileParts::lineHeight(const QFont& font)
{
    // Rounded up to a whole number, so stacked lines get at least the height the font asks for.
    return std::ceil(QFontMetricsF(font).height());
}

double CalendarTileParts::wrappedHeight(const QString& text, const QFont& font, double width, int maxLines)
{
    // Counts at least one line, so an empty text still keeps the height of a row.
    return std::max<qsizetype>(1, wrap(text, font, width, maxLines).lines.size()) * lineHeight(font);
}

void CalendarTileParts::drawWrapped(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                                    const QColor& color, int maxLines, Qt::Alignment alignment)
{
    // Only the horizontal part of the alignment is kept; the text is always set from the top of
    // rect, as the measured height assumes.
    TileText::drawWrapped(painter, rect, wrap(text, font, rect.width(), maxLines), color,
                          (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
}

QRectF CalendarTileParts::paintAccessPrompt(QPainter& painter, const QRectF& area, const QString& symbol,
                                            const QString& text, const QString& button, const Theme& theme,
                                            TileTaps& taps, std::function<void()> action)
{
    const QFont textFont = TileText::font(11);
    QFont buttonFont = TileText::font(11, QFont::DemiBold);
    // On a high, narrow tile the line and the button's title wrap instead of being cut; the
    // title's font shrinks (to 80 % at most) until its longest word fits.
    const bool roomy = area.height() >= 100;
    const double textH = wrappedHeight(text, textFont, area.width(), roomy ? 3 : 1);
    // The title's width plus 20 for the sides. A title 90 wide wants 110; in an area 80 wide the
    // button becomes 80, the padding drops from 6 to 4 and 72 remain for the text.
    const double natural = advance(button, buttonFont) + 20;
    const double buttonW = std::min(natural, area.width());
    const double padding = natural > area.width() ? 4 : 6;
    if (roomy) {
        double longest = 0;
        for (const QString& word : button.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            longest = std::max(longest, advance(word, buttonFont));
        const double room = buttonW - 2 * padding;
        // With 72 of room and a longest word of 80 the factor is 0.9, so a pixel size of 11
        // becomes 9.9 and is floored to 9.
        if (longest > room)
            buttonFont.setPixelSize(int(std::floor(buttonFont.pixelSize() * std::max(0.8, room / longest))));
    }
    // Counted after the font may have shrunk, since the line count depends on it; each line past
    // the first then adds its height to the button.
    const int buttonLines = roomy ? int(wrap(button, buttonFont, buttonW - 2 * padding, 3).lines.size()) : 1;
    const double buttonH = kButtonHeight + (buttonLines - 1) * lineHeight(buttonFont);
    // Close up the spacing first, then leave the symbol out.
    bool withSymbol = true;
    // With a text of 14 and a button of 20, a height of 60 gives a spacing of 5 and everything
    // fits. At 50 the spacing would be 0 and is raised to 2, which makes 54, so the symbol goes
    // and the spacing returns to 6.
    double spacing = std::clamp((area.height() - kSymbolSize - textH - buttonH) / 2, 2.0, kSpacing);
    if (kSymbolSize + textH + buttonH + 2 * spacing > area.height()) {
        withSymbol = false;
        spacing = std::clamp(area.height() - textH - buttonH, 2.0, kSpacing);
    }
    const double total = (withSymbol ? kSymbolSize + spacing : 0) + textH + spacing + buttonH;
    // Centres the group, but starts it at the top edge when it is higher than the area.
    double y = area.top() + std::max(0.0, (area.height() - total) / 2);
    if (withSymbol) {
        Symbols::paint(painter, QRectF(area.left(), y, area.width(), kSymbolSize), symbol, theme.textSecondary.color(),
                       kSymbolSize);
        y += kSymbolSize + spacing;
    }
    if (roomy)
        drawWrapped(painter, QRectF(area.left(), y, area.width(), textH), text, textFont, theme.textSecondary.color(), 3,
                    Qt::AlignHCenter);
    else
        TileText::drawLine(painter, QRectF(area.left(), y, area.width(), textH), text, textFont,
                           theme.textSecondary.color(), Qt::AlignCenter, 0.8);
    y += textH + spacing;

    const QRectF r(area.center().x() - buttonW / 2, y, buttonW, buttonH);
    QPainterPath path;
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = theme.accent.color();
    painter.fillPath(path, fill);
    // A white sheen over the accent colour that fades out by the middle of the button.
    QLinearGradient light(r.topLeft(), r.bottomLeft());
    light.setColorAt(0, Colors::white(0.18));
    light.setColorAt(0.5, Colors::white(0));
    painter.fillPath(path, light);
    painter.restore();
    const QRectF label = r.adjusted(padding, 0, -padding, 0);
    // drawWrapped() sets text from the top, so a block of several lines is given a rectangle of
    // its own height, centred on the button.
    if (buttonLines > 1)
        drawWrapped(painter, QRectF(label.left(), r.center().y() - buttonLines * lineHeight(buttonFont) / 2,
                                    label.width(), buttonLines * lineHeight(buttonFont)),
                    button, buttonFont, Colors::readableOn(fill), buttonLines, Qt::AlignHCenter);
    else
        TileText::drawLine(painter, label, button, buttonFont, Colors::readableOn(fill), Qt::AlignCenter, 0.8);
    // Recorded in the coordinates just drawn, so the caller must clear taps before each paint or
    // the areas pile up.
    taps.add(r, std::move(action));
    return r;
}


