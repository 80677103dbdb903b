#pragma once
// Pieces the events and reminders tiles share: the access prompt (a symbol, a line and a
// prominent button), plain text wrapped over a few lines, and a vertical list that scrolls with
// the wheel and shows no scroll bar.
#include "Widgets/Kit/TileTaps.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;
class QWheelEvent;
struct Theme;

namespace CalendarTileParts {
// Draws the prompt centred in `area` and records the button's tap area in `taps`. The parts
// close up, and then the symbol is left out, where the tile is too low for their spacing; on a
// high tile the line and the button's title wrap rather than being cut.
// Returns the button's rectangle.
QRectF paintAccessPrompt(QPainter& painter, const QRectF& area, const QString& symbol, const QString& text,
                         const QString& button, const Theme& theme, TileTaps& taps, std::function<void()> action);

// Plain text wrapped at word boundaries over at most `maxLines` lines, the last one cut with an
// ellipsis. The height it takes at `width`; drawWrapped() draws it from the top of `rect`.
double wrappedHeight(const QString& text, const QFont& font, double width, int maxLines);
void drawWrapped(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                 int maxLines, Qt::Alignment alignment = Qt::AlignLeft);

// The height of one line of `font`.
double lineHeight(const QFont& font);

// The standard red the reminders tile marks overdue dates with.
inline QColor red() { return QColor(255, 59, 48); }
} // namespace CalendarTileParts


