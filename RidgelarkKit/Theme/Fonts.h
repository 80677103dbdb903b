#pragma once
// The four type designs of the interface. Sizes are logical pixels.
#include <QFont>

namespace Fonts {
enum class Design { system, rounded, monospaced, serif };
// weight: QFont::Weight (Normal, Medium, DemiBold, Bold, Black, ...).
QFont font(Design design, double pixelSize, int weight = QFont::Normal);
inline QFont system(double size, int weight = QFont::Normal) { return font(Design::system, size, weight); }
inline QFont rounded(double size, int weight = QFont::Normal) { return font(Design::rounded, size, weight); }
inline QFont monospaced(double size, int weight = QFont::Normal) { return font(Design::monospaced, size, weight); }
inline QFont serif(double size, int weight = QFont::Normal) { return font(Design::serif, size, weight); }
}
