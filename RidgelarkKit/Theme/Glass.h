#pragma once
// The two glass looks: GlassSurface, the backdrop of the notch body, and GlassTileBackground,
// the backdrop of a widget tile or gallery preview. Both are painting helpers for any QWidget;
// they take the theme and the glass strength (0…1) from the caller and keep no state.
//
// Behind-window blur exists only on some compositors, so the materials are drawn as layers of
// tinted translucent fills. Where no compositor shows translucent windows, the notch body is
// drawn on an opaque bed of the theme's surface colour; with reduce transparency it is the
// surface colour alone. A tile lies on our own notch body, so it keeps its translucent layers
// without a compositor; only reduce transparency makes its base nearly opaque.
#include "Theme/Theme.h"

#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

struct GlassContext {
    bool reduceTransparency = false;
    bool compositorAvailable = true;
    bool operator==(const GlassContext&) const = default;
};

// The blurred shadows are made once per outline, colour and pixel density and kept within a
// budget; these tell how many were made and what is kept.
namespace GlassCache {
int shadowsMade();
qsizetype shadowBytes();
qsizetype shadowBudget();
}

// The glass strength as the backdrops draw it and the settings page shows it.
namespace GlassStrength {
// The strength before the user picks one.
inline constexpr double kDefault = 0.55;
// Limited to 0…1; NaN counts as the default strength.
double drawn(double strength);
// The whole percentage of drawn(strength), truncated toward zero (0.57 shows 56).
int percent(double strength);
}

// The blur material of the notch body, chosen by strength.
enum class GlassMaterial { hudWindow, menu, popover };
QString toString(GlassMaterial material); // "hudWindow", "menu", "popover"

// How a material is drawn without a blur: a neutral grey veil, a frosty light that fades from
// the top edge down and a fine grain.
struct GlassMaterialLook {
    int grey = 0;            // 0…255
    double fill = 0;         // opacity of the grey
    double frostTop = 0;     // white at the top edge
    double frostBottom = 0;  // white at the bottom edge
    double grain = 0;        // opacity of a fine light and dark grain
    static GlassMaterialLook of(GlassMaterial material);
};

struct GlassShadow {
    double opacity = 0;  // of its colour (black, or the accent colour for a tile's coloured shadow)
    double radius = 0;   // blur radius in points
    double offsetY = 0;  // downward, in points
    bool operator==(const GlassShadow&) const = default;
    // Paints this shadow of `shape` in `color` (a blurred copy of the shape, kept in a cache).
    void paint(QPainter& painter, const QPainterPath& shape, const QColor& color) const;
};

enum class GlassSurfaceForm {
    translucent, // a compositor shows what lies behind: material, dimming, tint
    frosted,     // no compositor: the same layers on an opaque bed of the surface colour
    plain,       // reduce transparency: the surface colour alone
};

struct GlassSurfaceParameters {
    double strength = 0; // drawn strength
    GlassSurfaceForm form = GlassSurfaceForm::translucent;
    GlassMaterial material = GlassMaterial::hudWindow;
    double dimming = 0;       // black over the outline; 0 in the plain form
    double tintFill = 0;      // accent fill, then…
    double tintOverlay = 0;   // …accent in overlay blend mode; both 0 when not tinted or plain
    double rimOpacity = 0;    // white at the top of the rim, fading to clear halfway down; 0 = no rim
    double rimWidth = 1;
    GlassShadow shadow;       // black, cast by the whole body
    bool operator==(const GlassSurfaceParameters&) const = default;
};

struct GlassSurface {
    static GlassSurfaceParameters parameters(double strength, const GlassContext& context, bool tinted, bool border);
    // Paints the body within `shape` (and its shadow below it). The notch body is tinted and has
    // no rim, which the defaults give.
    static void paint(QPainter& painter, const QPainterPath& shape, const Theme& theme, double strength,
                      const GlassContext& context, bool tinted = true, bool border = false);
};

struct GlassTileParameters {
    double baseOpacity = 0;  // black under everything
    double sheenWhite = 0;   // diagonal sheen: white…
    double sheenAccent = 0;  // …then the accent colour, then clear
    double glowOverlay = 0;  // accent in overlay blend mode; 0 when not focused
    double rimWidth = 0;
    double rimWhite = 0;     // diagonal rim: white…
    double rimSeparator = 0; // …then the separator colour, then clear
    GlassShadow accentShadow;
    GlassShadow darkShadow;
    bool operator==(const GlassTileParameters&) const = default;
};

struct GlassTileBackground {
    static constexpr double kCornerRadius = 22;
    static GlassTileParameters parameters(double strength, bool focused, const GlassContext& context);
    // Paints the tile backdrop filling `rect` (and its shadows below it).
    static void paint(QPainter& painter, const QRectF& rect, double cornerRadius, const Theme& theme, double strength,
                      const GlassContext& context, bool focused = false);
};
