/*
 * Turns a design, a pixel size and a weight into a QFont, with one fixed family named per design.
 */
#include "Theme/Fonts.h"

#include "Platform/Core/CheckedConversion.h"
#include <algorithm>

namespace Fonts {

QFont font(Design design, double pixelSize, int weight)
{
    QString family;
    switch (design) {
    case Design::system: family = QStringLiteral("Inter"); break;
    case Design::rounded: family = QStringLiteral("Quicksand"); break;
    case Design::monospaced: family = QStringLiteral("JetBrains Mono"); break;
    case Design::serif: family = QStringLiteral("Noto Serif"); break;
    }
    QFont f(family);
    // QFont takes only whole pixel sizes above zero, so a fraction is lost here.
    f.setPixelSize(CheckedConversion::clampedInt(pixelSize, 1, 100000, 1));
    f.setWeight(static_cast<QFont::Weight>(weight));
    // Steers Qt's choice of a substitute when the named family is not installed; rounded falls
    // back to a sans serif like system.
    f.setStyleHint(design == Design::monospaced ? QFont::Monospace
                   : design == Design::serif   ? QFont::Serif
                                               : QFont::SansSerif);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace Fonts
