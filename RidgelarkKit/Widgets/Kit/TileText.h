#pragma once
// Text helpers for tiles. Every text is drawn as plain text on one line. A `TextLine` lays its
// text out once and again only when the text, the font or the width changes, so a tile that
// repaints every second does not measure unchanged words.
#include "Theme/Fonts.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextOption>

class QLineEdit;
class QPainter;
struct Theme;

namespace TileText {
// The system font of a design at a pixel size and weight (the rounded, monospaced and serif
// designs, or the plain system face).
inline QFont font(double size, int weight = QFont::Normal, Fonts::Design design = Fonts::Design::system)
{
    return Fonts::font(design, size, weight);
}
// Draws `text` on one line in `rect`, shrunk down to `minimumScale` of the font's size when it is
// too wide, then cut at its end with an ellipsis. Plain text. The fitted line is laid out once and
// kept (a bounded set of recent lines), so a repaint with the same text measures nothing.
void drawLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, double minimumScale = 1.0);

// One font for a row of labels that stand side by side, each `width` wide: shrunk (down to
// `minimumScale`) until the widest label fits, so no label is drawn smaller than its neighbours.
QFont commonFont(const QStringList& texts, const QFont& font, double width, double minimumScale);

// A text that may take more than one line where a tile is narrow: the font shrunk (down to
// `minimumScale`) until its widest word fits `width`, and further until the whole text fits in
// at most `maxLines` lines broken between words. Words left over even at the smallest font end
// the last line with an ellipsis; a word still too wide is cut the same way (`mode` as for
// breakLines: a word too wide may also be broken inside). Like the lines, a wrapped text is kept
// (a bounded set of recent ones).
struct Wrapped {
    QFont font;
    QStringList lines;
    double lineHeight = 0;
    double height() const { return lineHeight * lines.size(); }
};
Wrapped wrap(const QString& text, const QFont& font, double width, int maxLines, double minimumScale = 1.0,
             QTextOption::WrapMode mode = QTextOption::WordWrap);
// The one line breaker of the tiles: `text` broken into at most `maxLines` lines of `width` where
// Qt's text layout breaks them (`mode`: between words only, or inside a word too where one does
// not fit), each line trimmed; the last line holds the rest of the text, cut with an ellipsis.
// No lines for an empty text, no width or no lines. Not kept: callers keep what they break.
QStringList breakLines(const QString& text, const QFont& font, double width, int maxLines,
                       QTextOption::WrapMode mode = QTextOption::WordWrap);
// Draws wrapped lines from the top of `rect` (or centred in it with Qt::AlignVCenter), each
// aligned horizontally as `alignment` says.
void drawWrapped(QPainter& painter, const QRectF& rect, const Wrapped& text, const QColor& color,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);
// How many times so far these helpers have measured or laid out a text (a line, a wrapped text,
// a text line's width): read around a repaint, it shows whether unchanged texts were laid out again.
quint64 layoutCount();
// The entry field of a tile (a checklist's or a habit list's "add" row) in the theme's colours.
void styleField(QLineEdit& field, const Theme& theme);
} // namespace TileText

// One line of text with its layout kept: the fitted font and the shown (possibly cut) text are
// worked out on the first draw after a change of text, font, width or minimum scale.
class TextLine {
public:
    TextLine() = default;
    TextLine(const QFont& font, double minimumScale = 1.0) : font_(font), minimumScale_(minimumScale) {}

    // Each setter is free when the value is unchanged.
    void setText(const QString& text);
    void setFont(const QFont& font);
    void setMinimumScale(double scale);

    const QString& text() const { return text_; }
    const QFont& font() const { return font_; }
    // The font and text as drawn at `width` (after shrinking and cutting).
    const QFont& fittedFont(double width) const;
    const QString& shownText(double width) const;
    // The natural width of the text at the full font size.
    double naturalWidth() const;
    // The height of one line and the height above its baseline, at the full font size.
    double height() const;
    double ascent() const;

    void draw(QPainter& painter, const QRectF& rect, const QColor& color,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) const;
    // Draws the whole text at the full font size, clipped to `rect` where it is wider, as
    // QPainter::drawText would: for labels that are cut at the tile's edge rather than shortened.
    void drawClipped(QPainter& painter, const QRectF& rect, const QColor& color,
                     Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) const;

private:
    void fit(double width) const;
    void measureFont() const;

    QString text_;
    QFont font_;
    double minimumScale_ = 1.0;
    mutable bool valid_ = false;
    mutable double fittedWidth_ = -1;
    mutable QFont fitted_;
    mutable QString shown_;
    mutable double natural_ = -1;
    mutable double height_ = -1;
    mutable double ascent_ = -1;
};
