#pragma once
// System symbols ("pin.fill", "sun.max.fill") drawn with the Material Icons font through one
// table. Write every symbol name in code through sym(), as in sym("pin.fill"), so the table test
// can find it.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

inline QString sym(const char* name) { return QString::fromLatin1(name); }

namespace Symbols {
// The Material Icons ligature for a symbol name; "help_outline" for an unknown name.
QString glyph(const QString& name);
bool has(const QString& name);
QStringList names();
// The icon font at a pixel size.
QFont font(double pixelSize);
// Draws the symbol centred in `rect`.
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, double pixelSize);
// The symbol as an icon (for menus and the tray).
QIcon icon(const QString& name, const QColor& color, int size = 32);
}
