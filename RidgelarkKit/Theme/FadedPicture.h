#pragma once
// Draws a picture stretched into a rectangle at an opacity, pixel for pixel as
// QPainter::drawPixmap(target, picture, picture.rect()) does at that opacity, at a fraction of the
// cost: the raster engine stretches a faded picture one pixel at a time with the whole blend
// worked out per pixel; here the source pixels are looked up by the same steps and blended four
// at a time, by the same arithmetic. A painter this cannot serve so (one that scales or turns,
// clips, draws without antialiasing, which places the edges otherwise, or into something other
// than a plain image, or pictures of another format or pixel ratio) gets the painter's own draw.
#include <QPixmap>

class QPainter;

namespace FadedPicture {

// As `painter.setOpacity(opacity); painter.drawPixmap(target, picture, picture.rect())` with the
// painter's hints as they are; the painter's opacity is left as it was.
void draw(QPainter& painter, const QRectF& target, const QPixmap& picture, double opacity);

} // namespace FadedPicture
