#include "Theme/FadedPicture.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <QVarLengthArray>
#include <QtMath>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#define RIDGELARK_FADED_PICTURE_SSE2 1
#endif

namespace {

// x·a/255 for each of the four channels, rounded as the raster engine rounds it.
inline quint32 byteMul(quint32 x, quint32 a)
{
    quint32 t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

#ifdef RIDGELARK_FADED_PICTURE_SSE2
// The same for four pixels, each channel by the 16-bit factor in its lane.
inline __m128i byteMul4(__m128i x, __m128i a)
{
    const __m128i rbMask = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x0080);
    __m128i ag = _mm_srli_epi16(x, 8);
    __m128i rb = _mm_and_si128(x, rbMask);
    ag = _mm_mullo_epi16(ag, a);
    rb = _mm_mullo_epi16(rb, a);
    rb = _mm_add_epi16(rb, _mm_srli_epi16(rb, 8));
    ag = _mm_add_epi16(ag, _mm_srli_epi16(ag, 8));
    rb = _mm_add_epi16(rb, half);
    ag = _mm_add_epi16(ag, half);
    rb = _mm_srli_epi16(rb, 8);
    ag = _mm_andnot_si128(rbMask, ag);
    return _mm_or_si128(ag, rb);
}

#endif

// Source over with a constant alpha `ca` (0…255): s·ca + d·(1 − alpha(s·ca)).
inline quint32 blend(quint32 d, quint32 s, quint32 ca)
{
    s = byteMul(s, ca);
    return s + byteMul(d, (~s) >> 24);
}

// The image a painter draws into, when it is one the fast draw can write to.
QImage* plainImage(QPainter& painter)
{
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    // Written to directly: it must be the painter's own, not shared with a copy.
    if (image->format() != QImage::Format_ARGB32_Premultiplied || image->devicePixelRatio() != 1 ||
        !image->isDetached())
        return nullptr;
    return image;
}

} // namespace

namespace FadedPicture {

void draw(QPainter& painter, const QRectF& target, const QPixmap& picture, double opacity)
{
    const double was = painter.opacity();
    painter.setOpacity(opacity);
    const QTransform& device = painter.deviceTransform();
    const QRectF source(picture.rect());
    QImage* out = plainImage(painter);
    const QRegion systemClip = painter.paintEngine() ? painter.paintEngine()->systemClip() : QRegion();
    // Opaque or unstretched, the painter's own draw is quick already.
    const int alpha256 = int(painter.opacity() * 256);
    const bool fast = out && !picture.isNull() && picture.devicePixelRatio() == 1 && target.size() != source.size() &&
                      alpha256 > 0 && alpha256 < 256 && device.type() <= QTransform::TxTranslate &&
                      painter.compositionMode() == QPainter::CompositionMode_SourceOver && !painter.hasClipping() &&
                      systemClip.rectCount() <= 1 &&
                      painter.testRenderHint(QPainter::Antialiasing) &&
                      !painter.testRenderHint(QPainter::SmoothPixmapTransform) && target.width() > 0 &&
                      target.height() > 0 && target.width() < 0x7fff && target.height() < 0x7fff;
    QImage pixels;
    if (fast)
        pixels = picture.toImage();
    if (!fast || pixels.format() != QImage::Format_ARGB32_Premultiplied) {
        painter.drawPixmap(target, picture, source);
        painter.setOpacity(was);
        return;
    }
    const QRectF tr = target.translated(device.dx(), device.dy());
    const QRect clip = systemClip.isEmpty() ? out->rect() : systemClip.boundingRect().intersected(out->rect());

    // Which source pixel each target pixel takes: 16.16 fixed-point steps from the first pixel's
    // centre, as the engine steps.
    const double sx = source.width() / tr.width();
    const double sy = source.height() / tr.height();
    const int ix = int(0x00010000 * sx);
    const int iy = int(0x00010000 * sy);
    const QRect area = tr.normalized().toRect().intersected(clip);
    if (area.isEmpty()) {
        painter.setOpacity(was);
        return;
    }
    const int tx1 = area.left();
    const int ty1 = area.top();
    int h = area.height();
    int w = area.width();
    const quint32 basex = quint32(source.left() * 65536) + quint32(qCeil((tx1 + 0.5 - tr.left()) * sx * 65536) - 1);
    quint32 srcy = quint32(source.top() * 65536) + quint32(qCeil((ty1 + 0.5 - tr.top()) * sy * 65536) - 1);
    const int srcWidth = int(pixels.bytesPerLine() / sizeof(quint32));
    const int srcHeight = pixels.height();
    // Rounding may reach one pixel past the picture's last row or column: that one is left out.
    const int yend = int((srcy + quint32(iy) * quint32(h - 1)) >> 16);
    if (yend < 0 || yend >= srcHeight)
        --h;
    const int xend = int((basex + quint32(ix) * quint32(w - 1)) >> 16);
    if (xend < 0 || xend >= srcWidth)
        --w;
    if (w <= 0 || h <= 0) {
        painter.setOpacity(was);
        return;
    }

    const quint32 ca = quint32((alpha256 * 255) >> 8);
    QVarLengthArray<int, 1024> column(w);
    quint32 srcx = basex;
    for (int x = 0; x < w; ++x, srcx += quint32(ix))
        column[x] = int(srcx >> 16);
    const uchar* srcBits = pixels.constBits();
    const qsizetype srcStride = pixels.bytesPerLine();
    uchar* dstBits = out->bits();
    const qsizetype dstStride = out->bytesPerLine();
#ifdef RIDGELARK_FADED_PICTURE_SSE2
    const __m128i constAlpha = _mm_set1_epi16(short(ca));
    const __m128i full = _mm_set1_epi16(0xff);
#endif
    for (int row = 0; row < h; ++row, srcy += quint32(iy)) {
        const auto* src = reinterpret_cast<const quint32*>(srcBits + qsizetype(srcy >> 16) * srcStride);
        auto* dst = reinterpret_cast<quint32*>(dstBits + qsizetype(ty1 + row) * dstStride) + tx1;
        int x = 0;
#ifdef RIDGELARK_FADED_PICTURE_SSE2
        for (; x + 4 <= w; x += 4) {
            const __m128i s = _mm_set_epi32(int(src[column[x + 3]]), int(src[column[x + 2]]), int(src[column[x + 1]]),
                                            int(src[column[x]]));
            // Clear source pixels leave the target as it is.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xffff)
                continue;
            const __m128i faded = byteMul4(s, constAlpha);
            __m128i inverse = _mm_srli_epi32(faded, 24);
            inverse = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
            inverse = _mm_sub_epi16(full, inverse);
            __m128i* d = reinterpret_cast<__m128i*>(dst + x);
            _mm_storeu_si128(d, _mm_add_epi32(faded, byteMul4(_mm_loadu_si128(d), inverse)));
        }
#endif
        for (; x < w; ++x)
            dst[x] = blend(dst[x], src[column[x]], ca);
    }
    painter.setOpacity(was);
}

} // namespace FadedPicture
