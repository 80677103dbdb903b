#pragma once
// How far two pictures of the same size lie apart: the largest difference of any channel (alpha
// included) at any pixel, in levels of 0…255. Both must have the same size.
#include <QImage>
#include <algorithm>
#include <cstdlib>

inline int worstChannelDifference(const QImage& first, const QImage& second)
{
    int worst = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const QRgb a = first.pixel(x, y), b = second.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    return worst;
}
