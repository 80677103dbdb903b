#pragma once
// Draws a picture stretched into a rectangle at an opacity, pixel for pixel as
// QPainter::drawPixmap(target, picture, picture.rect()) does at that opacity, at a fraction of the
// cost: the raster engine stretches a faded picture one pixel at a time with the whole blend
// worked out per pixel; here the source pixels are looked up by the same steps and blended four
// at a time, by the same arithmetic. A painter this cannot serve so (one that scales or turns,
// clips, draws without antialiasing, which places the edges otherwise, or into something other
// than a plain image, or pictures of another format or pixel ratio) gets the painter's own draw.
#include <QColor>
#include <QPixmap>
#include <QRect>

class QPainter;

namespace FadedPicture {

// As `painter.setOpacity(opacity); painter.drawPixmap(target, picture, source)` with the
// painter's hints as they are (`source` null: all of `picture`, in its pixels); the painter's
// opacity is left as it was.
void draw(QPainter& painter, const QRectF& target, const QPixmap& picture, double opacity,
          const QRect& source = QRect());

// One frame of a surface on its way in or out: a shade, a glass over it and a picture over both,
// each faded. Drawn as these draws in turn draw it, pixel for pixel, in one pass over the pixels
// (where nothing was drawn before, the shade is a constant and only its alpha meets the glass):
//   painter.setOpacity(shadeOpacity); painter.fillRect(shaded, shade);
//   painter.setOpacity(glassOpacity); painter.drawPixmap(area.topLeft(), glass, QRect(glassAt, area.size()));
//   draw(painter, pictureTarget, picture, pictureOpacity, pictureSource);   (when there is a picture)
// `shaded` is a band of `area`'s rows as wide as it (or empty); `pictureTarget` lies within `area`.
struct Layers {
    QRect area;
    QRect shaded;
    QColor shade;
    double shadeOpacity = 0;
    QPixmap glass;
    QPoint glassAt;
    double glassOpacity = 0;
    QPixmap picture;
    QRect pictureSource; // the part of `picture` drawn, in its pixels; null: all of it
    QRectF pictureTarget;
    double pictureOpacity = 0;
};
// Whether drawLayers() draws the layers with this painter as it stands (the rules above for
// draw(), both opacities under 1, the glass within its picture) and sooner than the draws above,
// which are the way when it does not. It is sooner eight pixels at a time only: where the
// processor has no AVX2 (or the draws are held to fewer lanes) it says no.
bool servesLayers(QPainter& painter, const Layers& layers);
// Draws the layers when the painter allows it (servesLayers() but for the processor), with the
// lanes in use; returns whether it drew.
bool drawLayers(QPainter& painter, const Layers& layers);

// How many pixels a step of the draws above blends: one (on any processor), four (SSE2) or eight
// (AVX2). draw() takes four at most, drawLayers() eight or one.
enum class Lanes { one = 1, four = 4, eight = 8 };
// The most this processor takes (asked once).
Lanes widestLanes();
// The lanes the draws use from now on, at most widestLanes(): a test goes through every width the
// processor runs. The draws start with widestLanes().
void useLanes(Lanes lanes);
Lanes lanesInUse();

} // namespace FadedPicture
