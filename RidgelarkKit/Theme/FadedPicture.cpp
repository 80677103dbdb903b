#include "Theme/FadedPicture.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>
#include <QVarLengthArray>
#include <QtMath>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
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

// Whether the painter draws into a plain image (see plainImage()) the way the fast draws copy:
// moved at most, without a clip of its own or more than one rectangle repainted, blending source
// over, with antialiasing (which places a stretched picture's edges as copied here) and without
// smoothing.
QImage* servedImage(QPainter& painter)
{
    QImage* out = plainImage(painter);
    if (!out)
        return nullptr;
    if (painter.deviceTransform().type() > QTransform::TxTranslate ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.hasClipping() ||
        painter.paintEngine()->systemClip().rectCount() > 1 || !painter.testRenderHint(QPainter::Antialiasing) ||
        painter.testRenderHint(QPainter::SmoothPixmapTransform))
        return nullptr;
    return out;
}

// The part of the image the painter may draw on.
QRect drawable(QPainter& painter, const QImage& out)
{
    const QRegion systemClip = painter.paintEngine()->systemClip();
    return systemClip.isEmpty() ? out.rect() : systemClip.boundingRect().intersected(out.rect());
}

// The painter's opacity as the engine keeps it (0…256), and the constant alpha (0…255) it blends
// a picture with at that opacity.
int engineOpacity(double opacity)
{
    return int(opacity * 256);
}
quint32 constantAlpha(int opacity256)
{
    return quint32((opacity256 * 255) >> 8);
}

// A picture stretched into a target: the target's pixels it covers (in the image) and, for each
// of them, the source pixel it takes, looked up by the engine's steps (16.16 fixed point from the
// first pixel's centre).
struct Stretch {
    int left = 0, top = 0, width = 0, height = 0;
    quint32 firstRow = 0; // 16.16
    quint32 rowStep = 0;  // 16.16
    QVarLengthArray<int, 1024> column;
    bool isEmpty() const { return width <= 0 || height <= 0; }
    int sourceRow(int row) const { return int((firstRow + rowStep * quint32(row)) >> 16); }
};

Stretch stretch(const QRectF& target, const QRectF& source, const QImage& pixels, const QRect& clip)
{
    Stretch st;
    const double sx = source.width() / target.width();
    const double sy = source.height() / target.height();
    const int ix = int(0x00010000 * sx);
    const int iy = int(0x00010000 * sy);
    const QRect area = target.normalized().toRect().intersected(clip);
    if (area.isEmpty())
        return st;
    const int tx1 = area.left();
    const int ty1 = area.top();
    int h = area.height();
    int w = area.width();
    const quint32 basex = quint32(source.left() * 65536) + quint32(qCeil((tx1 + 0.5 - target.left()) * sx * 65536) - 1);
    const quint32 srcy = quint32(source.top() * 65536) + quint32(qCeil((ty1 + 0.5 - target.top()) * sy * 65536) - 1);
    const int srcWidth = int(pixels.bytesPerLine() / sizeof(quint32));
    // Rounding may reach one pixel past the picture's last row or column: that one is left out.
    const int yend = int((srcy + quint32(iy) * quint32(h - 1)) >> 16);
    if (yend < 0 || yend >= pixels.height())
        --h;
    const int xend = int((basex + quint32(ix) * quint32(w - 1)) >> 16);
    if (xend < 0 || xend >= srcWidth)
        --w;
    if (w <= 0 || h <= 0)
        return st;
    st.left = tx1;
    st.top = ty1;
    st.width = w;
    st.height = h;
    st.firstRow = srcy;
    st.rowStep = quint32(iy);
    st.column.resize(w);
    quint32 srcx = basex;
    for (int x = 0; x < w; ++x, srcx += quint32(ix))
        st.column[x] = int(srcx >> 16);
    return st;
}

#ifdef RIDGELARK_FADED_PICTURE_SSE2
// Source over with a constant alpha for four pixels: `ca` holds the alpha in every 16-bit lane.
inline __m128i blend4(__m128i d, __m128i s, __m128i ca)
{
    const __m128i faded = byteMul4(s, ca);
    __m128i inverse = _mm_srli_epi32(faded, 24);
    inverse = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
    inverse = _mm_sub_epi16(_mm_set1_epi16(0xff), inverse);
    return _mm_add_epi32(faded, byteMul4(d, inverse));
}
inline bool clear4(__m128i s)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xffff;
}
#endif

// The layers' steps for one pixel: the shade `shade` (alpha only: a black shade, premultiplied)
// over it where `shaded`, the glass pixel faded by `glassCa`, the picture pixel faded by
// `pictureCa` (0: none).
inline quint32 layerPixel(quint32 d, bool shaded, quint32 shade, quint32 g, quint32 glassCa, quint32 p, quint32 pictureCa)
{
    if (shaded)
        d = shade + byteMul(d, 255 - (shade >> 24));
    if (g)
        d = blend(d, g, glassCa);
    if (p)
        d = blend(d, p, pictureCa);
    return d;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define RIDGELARK_FADED_PICTURE_AVX2 1
// Eight pixels at a time, on processors that have AVX2 (asked once, at run time).
__attribute__((target("avx2"))) inline __m256i byteMul8(__m256i x, __m256i a)
{
    const __m256i rbMask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x0080);
    __m256i ag = _mm256_srli_epi16(x, 8);
    __m256i rb = _mm256_and_si256(x, rbMask);
    ag = _mm256_mullo_epi16(ag, a);
    rb = _mm256_mullo_epi16(rb, a);
    rb = _mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8));
    ag = _mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8));
    rb = _mm256_add_epi16(rb, half);
    ag = _mm256_add_epi16(ag, half);
    rb = _mm256_srli_epi16(rb, 8);
    ag = _mm256_andnot_si256(rbMask, ag);
    return _mm256_or_si256(ag, rb);
}

// byteMul8 of a pixel whose colour channels are 0 (a black shade): only its alpha is worked out.
__attribute__((target("avx2"))) inline __m256i alphaMul8(__m256i alphaLanes, __m256i a)
{
    __m256i ag = _mm256_mullo_epi16(alphaLanes, a);
    ag = _mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8));
    ag = _mm256_add_epi16(ag, _mm256_set1_epi16(0x0080));
    return _mm256_andnot_si256(_mm256_set1_epi32(0x00ff00ff), ag);
}

// 255 - alpha, in both 16-bit lanes of each pixel.
__attribute__((target("avx2"))) inline __m256i inverseAlpha8(__m256i x)
{
    __m256i inverse = _mm256_srli_epi32(x, 24);
    inverse = _mm256_or_si256(inverse, _mm256_slli_epi32(inverse, 16));
    return _mm256_sub_epi16(_mm256_set1_epi16(0xff), inverse);
}

// The first pixels of a run, eight at a time; returns how many it did (a multiple of eight).
// `shades`: the shade goes under the glass; `picture` null: no picture on this run.
__attribute__((target("avx2"))) int layerRun8(quint32* dst, int n, bool shades, quint32 shade, const quint32* glass,
                                              quint32 glassCa, const quint32* picture, const int* column,
                                              quint32 pictureCa)
{
    const __m256i shade8 = _mm256_set1_epi32(int(shade));
    const __m256i shadeAlpha = _mm256_srli_epi16(shade8, 8); // the shade's ag lanes
    const __m256i shadeInverse = inverseAlpha8(shade8);
    const __m256i glassCa8 = _mm256_set1_epi16(short(glassCa));
    const __m256i pictureCa8 = _mm256_set1_epi16(short(pictureCa));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        auto* at = reinterpret_cast<__m256i*>(dst + x);
        __m256i d = _mm256_loadu_si256(at);
        const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(glass + x));
        const bool glassShows = !_mm256_testz_si256(g, g);
        if (shades && _mm256_testz_si256(d, d)) {
            // Nothing under the shade: the shade is the pixel, and the glass meets its alpha alone.
            if (glassShows) {
                const __m256i faded = byteMul8(g, glassCa8);
                d = _mm256_add_epi32(faded, alphaMul8(shadeAlpha, inverseAlpha8(faded)));
            } else {
                d = shade8;
            }
        } else {
            if (shades)
                d = _mm256_add_epi32(shade8, byteMul8(d, shadeInverse));
            if (glassShows) {
                const __m256i faded = byteMul8(g, glassCa8);
                d = _mm256_add_epi32(faded, byteMul8(d, inverseAlpha8(faded)));
            }
        }
        if (picture) {
            const int* c = column + x;
            const __m256i s = _mm256_setr_epi32(int(picture[c[0]]), int(picture[c[1]]), int(picture[c[2]]),
                                                int(picture[c[3]]), int(picture[c[4]]), int(picture[c[5]]),
                                                int(picture[c[6]]), int(picture[c[7]]));
            if (!_mm256_testz_si256(s, s)) {
                const __m256i faded = byteMul8(s, pictureCa8);
                d = _mm256_add_epi32(faded, byteMul8(d, inverseAlpha8(faded)));
            }
        }
        _mm256_storeu_si256(at, d);
    }
    return x;
}

#endif

FadedPicture::Lanes widest()
{
#ifdef RIDGELARK_FADED_PICTURE_AVX2
    if (__builtin_cpu_supports("avx2"))
        return FadedPicture::Lanes::eight;
#endif
#ifdef RIDGELARK_FADED_PICTURE_SSE2
    return FadedPicture::Lanes::four;
#else
    return FadedPicture::Lanes::one;
#endif
}

std::atomic<int>& lanes()
{
    static std::atomic<int> inUse{int(widest())};
    return inUse;
}

#ifdef RIDGELARK_FADED_PICTURE_SSE2
bool takesFour()
{
    return lanes().load(std::memory_order_relaxed) >= 4;
}
#endif

bool takesEight()
{
    return lanes().load(std::memory_order_relaxed) >= 8;
}

// The layers over a run of `n` pixels from `dst` on.
void layerRun(quint32* dst, int n, bool shaded, quint32 shade, const quint32* glass, quint32 glassCa,
              const quint32* picture, const int* column, quint32 pictureCa)
{
    if (n <= 0)
        return;
    // A clear shade leaves the pixels as they are, as the painter's fill of it does.
    const bool shades = shaded && shade;
    int x = 0;
#ifdef RIDGELARK_FADED_PICTURE_AVX2
    if (takesEight())
        x = layerRun8(dst, n, shades, shade, glass, glassCa, picture, column, pictureCa);
#endif
    for (; x < n; ++x)
        dst[x] = layerPixel(dst[x], shades, shade, glass[x], glassCa, picture ? picture[column[x]] : 0, pictureCa);
}

} // namespace

namespace FadedPicture {

void draw(QPainter& painter, const QRectF& target, const QPixmap& picture, double opacity, const QRect& part)
{
    const double was = painter.opacity();
    painter.setOpacity(opacity);
    const QRectF source(part.isNull() ? picture.rect() : part.intersected(picture.rect()));
    QImage* out = servedImage(painter);
    // Opaque or unstretched, the painter's own draw is quick already.
    const int alpha256 = engineOpacity(painter.opacity());
    const bool fast = out && !picture.isNull() && picture.devicePixelRatio() == 1 && target.size() != source.size() &&
                      alpha256 > 0 && alpha256 < 256 && target.width() > 0 && target.height() > 0 &&
                      target.width() < 0x7fff && target.height() < 0x7fff;
    QImage pixels;
    if (fast)
        pixels = picture.toImage();
    if (!fast || pixels.format() != QImage::Format_ARGB32_Premultiplied) {
        painter.drawPixmap(target, picture, source);
        painter.setOpacity(was);
        return;
    }
    const QTransform& device = painter.deviceTransform();
    const Stretch st = stretch(target.translated(device.dx(), device.dy()), source, pixels, drawable(painter, *out));
    if (st.isEmpty()) {
        painter.setOpacity(was);
        return;
    }
    const quint32 ca = constantAlpha(alpha256);
    const uchar* srcBits = pixels.constBits();
    const qsizetype srcStride = pixels.bytesPerLine();
    uchar* dstBits = out->bits();
    const qsizetype dstStride = out->bytesPerLine();
#ifdef RIDGELARK_FADED_PICTURE_SSE2
    const __m128i constAlpha = _mm_set1_epi16(short(ca));
    const bool four = takesFour();
#endif
    for (int row = 0; row < st.height; ++row) {
        const auto* src = reinterpret_cast<const quint32*>(srcBits + qsizetype(st.sourceRow(row)) * srcStride);
        auto* dst = reinterpret_cast<quint32*>(dstBits + qsizetype(st.top + row) * dstStride) + st.left;
        const int* column = st.column.constData();
        const int w = st.width;
        int x = 0;
#ifdef RIDGELARK_FADED_PICTURE_SSE2
        for (; four && x + 4 <= w; x += 4) {
            const __m128i s = _mm_set_epi32(int(src[column[x + 3]]), int(src[column[x + 2]]), int(src[column[x + 1]]),
                                            int(src[column[x]]));
            // Clear source pixels leave the target as it is.
            if (clear4(s))
                continue;
            __m128i* d = reinterpret_cast<__m128i*>(dst + x);
            _mm_storeu_si128(d, blend4(_mm_loadu_si128(d), s, constAlpha));
        }
#endif
        for (; x < w; ++x)
            dst[x] = blend(dst[x], src[column[x]], ca);
    }
    painter.setOpacity(was);
}

namespace {

// What drawLayers() works from, once it knows it can.
struct Served {
    QImage* out = nullptr;
    QPoint offset; // the painter's origin in the image
    QRect area;    // in the image, within what may be drawn
    QImage glass;
    QPoint glassAt; // the glass pixel at area's top left
    QImage picture;
    QRect pictureSource; // within picture
    int glassOpacity = 0, pictureOpacity = 0;
};

std::optional<Served> serve(QPainter& painter, const Layers& l)
{
    Served s;
    s.out = servedImage(painter);
    if (!s.out || l.area.isEmpty() || l.glass.isNull() || l.glass.devicePixelRatio() != 1)
        return std::nullopt;
    if (!l.shaded.isEmpty() &&
        (l.shaded.left() != l.area.left() || l.shaded.right() != l.area.right() || !l.area.contains(l.shaded)))
        return std::nullopt;
    // A shade the fast steps know: black, at any alpha.
    if (!l.shaded.isEmpty() && (l.shade.spec() != QColor::Rgb || (l.shade.rgba() & 0x00ffffff) != 0))
        return std::nullopt;
    if (!QRect(QPoint(), l.glass.size()).contains(QRect(l.glassAt, l.area.size())))
        return std::nullopt;
    s.glassOpacity = engineOpacity(l.glassOpacity);
    if (s.glassOpacity <= 0 || s.glassOpacity >= 256)
        return std::nullopt;
    s.glass = l.glass.toImage();
    if (s.glass.format() != QImage::Format_ARGB32_Premultiplied)
        return std::nullopt;
    if (!l.picture.isNull()) {
        s.pictureOpacity = engineOpacity(l.pictureOpacity);
        s.pictureSource = l.pictureSource.isNull() ? l.picture.rect() : l.pictureSource.intersected(l.picture.rect());
        if (l.picture.devicePixelRatio() != 1 || s.pictureOpacity >= 256 || s.pictureSource.isEmpty() ||
            l.pictureTarget.size() == QSizeF(s.pictureSource.size()) ||
            !(l.pictureTarget.width() > 0 && l.pictureTarget.height() > 0) || !QRectF(l.area).contains(l.pictureTarget))
            return std::nullopt;
        if (s.pictureOpacity > 0) {
            s.picture = l.picture.toImage();
            if (s.picture.format() != QImage::Format_ARGB32_Premultiplied)
                return std::nullopt;
        }
    }
    const QTransform& device = painter.deviceTransform();
    s.offset = QPoint(int(device.dx()), int(device.dy()));
    if (s.offset.x() != device.dx() || s.offset.y() != device.dy())
        return std::nullopt;
    const QRect placed = l.area.translated(s.offset);
    s.area = placed.intersected(drawable(painter, *s.out));
    s.glassAt = l.glassAt + (s.area.topLeft() - placed.topLeft());
    return s;
}

// The shade's premultiplied colour as the painter fills a rectangle with it at each of the
// engine's 257 opacities, over nothing; worked out once per colour.
quint32 shadeColor(const QColor& shade, int opacity256)
{
    static QRgb shadeOf = 0;
    static std::array<quint32, 257> colours{};
    static bool known = false;
    if (!known || shadeOf != shade.rgba()) {
        QImage probe(257, 1, QImage::Format_ARGB32_Premultiplied);
        probe.fill(Qt::transparent);
        QPainter p(&probe);
        for (int i = 0; i <= 256; ++i) {
            p.setOpacity(i / 256.0);
            p.fillRect(QRect(i, 0, 1, 1), shade);
        }
        p.end();
        for (int i = 0; i <= 256; ++i)
            colours[size_t(i)] = probe.pixel(i, 0);
        shadeOf = shade.rgba();
        known = true;
    }
    return colours[size_t(std::clamp(opacity256, 0, 256))];
}

} // namespace

bool servesLayers(QPainter& painter, const Layers& layers)
{
    // One or four pixels at a time the pass takes longer than the painter's three draws, which
    // blend with the processor's widest steps.
    return takesEight() && serve(painter, layers).has_value();
}

Lanes widestLanes()
{
    static const Lanes most = widest();
    return most;
}

void useLanes(Lanes wanted)
{
    lanes().store(std::min(int(wanted), int(widestLanes())), std::memory_order_relaxed);
}

Lanes lanesInUse()
{
    return Lanes(lanes().load(std::memory_order_relaxed));
}

bool drawLayers(QPainter& painter, const Layers& layers)
{
    const std::optional<Served> served = serve(painter, layers);
    if (!served)
        return false;
    const Served& s = *served;
    if (s.area.isEmpty())
        return true;
    const quint32 shade = layers.shaded.isEmpty() ? 0 : shadeColor(layers.shade, engineOpacity(layers.shadeOpacity));
    const QRect shaded = layers.shaded.translated(s.offset);
    const quint32 glassCa = constantAlpha(s.glassOpacity);
    Stretch st;
    quint32 pictureCa = 0;
    if (!s.picture.isNull()) {
        st = stretch(layers.pictureTarget.translated(s.offset), QRectF(s.pictureSource), s.picture, s.area);
        pictureCa = constantAlpha(s.pictureOpacity);
    }
    uchar* dstBits = s.out->bits();
    const qsizetype dstStride = s.out->bytesPerLine();
    const uchar* glassBits = s.glass.constBits();
    const qsizetype glassStride = s.glass.bytesPerLine();
    const int left = s.area.left(), width = s.area.width();
    for (int y = s.area.top(); y <= s.area.bottom(); ++y) {
        auto* dst = reinterpret_cast<quint32*>(dstBits + qsizetype(y) * dstStride) + left;
        const auto* glass =
            reinterpret_cast<const quint32*>(glassBits + qsizetype(s.glassAt.y() + y - s.area.top()) * glassStride) + s.glassAt.x();
        const bool isShaded = y >= shaded.top() && y <= shaded.bottom();
        const int pictureRow = st.isEmpty() ? -1 : y - st.top;
        if (pictureRow < 0 || pictureRow >= st.height) {
            layerRun(dst, width, isShaded, shade, glass, glassCa, nullptr, nullptr, 0);
            continue;
        }
        const auto* picture =
            reinterpret_cast<const quint32*>(s.picture.constBits() + qsizetype(st.sourceRow(pictureRow)) * s.picture.bytesPerLine());
        const int before = st.left - left;
        const int after = before + st.width;
        layerRun(dst, before, isShaded, shade, glass, glassCa, nullptr, nullptr, 0);
        layerRun(dst + before, st.width, isShaded, shade, glass + before, glassCa, picture, st.column.constData(), pictureCa);
        layerRun(dst + after, width - after, isShaded, shade, glass + after, glassCa, nullptr, nullptr, 0);
    }
    return true;
}

} // namespace FadedPicture
