#include "Theme/Glass.h"
#include "Theme/Colors.h"
#include "Platform/Process/MemoryRelease.h"

#include <QCache>
#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A double as an int for pixel sizes: non-finite values give `fallback`, others are limited to
// 0…limit.
int pixels(double v, int fallback = 0, int limit = 16384)
{
    if (!std::isfinite(v))
        return fallback;
    return static_cast<int>(std::clamp(v, 0.0, double(limit)));
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return c;
}

using Colors::black;
using Colors::white;

// Device pixels per point of what `painter` draws on (device pixel ratio times the painter's scale).
double deviceScale(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    const double dpr = device ? device->devicePixelRatioF() : 1.0;
    const double zoom = std::sqrt(std::abs(painter.worldTransform().determinant()));
    const double scale = dpr * (std::isfinite(zoom) && zoom > 0 ? zoom : 1.0);
    return std::clamp(scale, 0.25, 8.0);
}

QImage makeLayer(const QRectF& bounds, double scale)
{
    QImage layer(pixels(std::ceil(bounds.width() * scale), 1), pixels(std::ceil(bounds.height() * scale), 1),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    return layer;
}

// Three box blurs that together approximate a Gaussian of `sigma` pixels.
std::vector<int> boxRadii(double sigma)
{
    constexpr int n = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / n + 1.0);
    int lower = pixels(std::floor(ideal), 1);
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double mIdeal = (12.0 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4.0);
    const int m = pixels(std::round(mIdeal), 0, n);
    std::vector<int> radii;
    for (int i = 0; i < n; ++i)
        radii.push_back(((i < m ? lower : upper) - 1) / 2);
    return radii;
}

// The three box passes of `radii` along one line of `length` values (values outside count as 0),
// in place in `line`, with `scratch` of the same length.
void boxPasses(std::vector<float>& line, std::vector<float>& scratch, const std::vector<int>& radii)
{
    const int length = int(line.size());
    for (int radius : radii) {
        if (radius <= 0)
            continue;
        const float norm = 1.0f / float(2 * radius + 1);
        scratch = line;
        float sum = 0;
        for (int i = 0; i <= std::min(radius, length - 1); ++i)
            sum += scratch[i];
        for (int i = 0; i < length; ++i) {
            line[i] = sum * norm;
            const int add = i + radius + 1;
            const int drop = i - radius;
            if (add < length)
                sum += scratch[add];
            if (drop >= 0)
                sum -= scratch[drop];
        }
    }
}

// A shadow's shape: the outline's coverage blurred, one byte per pixel (Format_Alpha8). The same
// mask serves every colour a shadow of that outline and radius is drawn in.
struct ShadowImage {
    QImage image;   // Alpha8, with the device pixel ratio it was made for
    QPointF origin; // top left, in points, relative to the shape's bounds
};

QByteArray shadowKey(const QPainterPath& path, const GlassShadow& shadow, double scale)
{
    QByteArray key;
    key.reserve(64 + path.elementCount() * 20);
    key += QByteArray::number(shadow.radius) + '/' + QByteArray::number(scale);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        key += '|' + QByteArray::number(int(e.type)) + ',' + QByteArray::number(e.x, 'g', 10) + ',' +
               QByteArray::number(e.y, 'g', 10);
    }
    return key;
}

int g_shadowsMade = 0;
qsizetype g_shadowBytes = 0;

// What the open panel needs at once: the body's shadow and the two shadows of each tile size,
// at twice the pixel density too. Bodies of sizes no longer shown leave first.
constexpr qsizetype kShadowCacheBytes = 2 * 1024 * 1024;

QImage blurredCoverage(const QPainterPath& local, const QRectF& bounds, double radius, double scale, int margin)
{
    const double sigma = radius / 2.0 * scale;
    const int width = pixels(std::ceil(bounds.width() * scale), 1) + 2 * margin;
    const int height = pixels(std::ceil(bounds.height() * scale), 1) + 2 * margin;

    QImage coverage(width, height, QImage::Format_Grayscale8);
    coverage.fill(0);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(margin, margin);
        p.scale(scale, scale);
        p.fillPath(local, Qt::white);
    }
    // Rows, then columns, each blurred in floating point and rounded once, in the coverage's
    // own bytes, which then read as alpha.
    const std::vector<int> radii = boxRadii(sigma);
    std::vector<float> line(static_cast<size_t>(width));
    std::vector<float> scratch;
    for (int y = 0; y < height; ++y) {
        uchar* row = coverage.scanLine(y);
        std::copy(row, row + width, line.begin());
        boxPasses(line, scratch, radii);
        for (int x = 0; x < width; ++x)
            row[x] = static_cast<uchar>(std::clamp(line[x] + 0.5f, 0.0f, 255.0f));
    }
    line.assign(size_t(height), 0.0f);
    const qsizetype stride = coverage.bytesPerLine();
    uchar* bits = coverage.bits();
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y)
            line[y] = bits[y * stride + x];
        boxPasses(line, scratch, radii);
        for (int y = 0; y < height; ++y)
            bits[y * stride + x] = static_cast<uchar>(std::clamp(line[y] + 0.5f, 0.0f, 255.0f));
    }
    coverage.reinterpretAsFormat(QImage::Format_Alpha8);
    coverage.setDevicePixelRatio(scale);
    return coverage;
}

// The shadow of `path` (a Gaussian with sigma = radius / 2). The same outlines come back on every
// repaint and with every tile, so the masks are kept, keyed without the outline's position so a
// tile that moves finds its shadow again, and without the colour.
const ShadowImage* shadowImage(const QPainterPath& path, const GlassShadow& shadow, double scale)
{
    static QCache<QByteArray, ShadowImage> cache(kShadowCacheBytes);
    // Set aside by a release under way (MemoryRelease::ageKept), served until it ends.
    static QCache<QByteArray, ShadowImage> aged(kShadowCacheBytes);
    static ShadowImage oversized; // one too large for the budget is drawn from here, not kept
    static const MemoryRelease::KeptStore forget(
        [] {
            cache.clear();
            aged.clear();
            oversized = ShadowImage();
            g_shadowBytes = 0;
        },
        [] {
            aged.clear();
            for (const QByteArray& key : cache.keys()) {
                ShadowImage* entry = cache.take(key);
                aged.insert(key, entry, entry->image.sizeInBytes());
            }
            oversized = ShadowImage();
        },
        [] { aged.clear(); });
    g_shadowBytes = cache.totalCost() + aged.totalCost();
    const QRectF bounds = path.boundingRect();
    const QPainterPath local = path.translated(-bounds.topLeft());
    const QByteArray key = shadowKey(local, shadow, scale);
    if (const ShadowImage* hit = cache.object(key))
        return hit;
    if (ShadowImage* old = aged.take(key)) {
        const qsizetype cost = old->image.sizeInBytes();
        cache.insert(key, old, cost);
        return cache.object(key);
    }

    ++g_shadowsMade;
    const int margin = pixels(std::ceil(3.0 * shadow.radius / 2.0 * scale), 0, 1024) + 1;
    auto* made = new ShadowImage{blurredCoverage(local, bounds, shadow.radius, scale, margin),
                                 -QPointF(margin, margin) / scale};
    const qsizetype cost = made->image.sizeInBytes();
    if (cost > cache.maxCost()) {
        oversized = std::move(*made);
        delete made;
        return &oversized;
    }
    cache.insert(key, made, cost);
    g_shadowBytes = cache.totalCost();
    return cache.object(key);
}

// Paints the shadow of `shape` in `color` onto `p`, which draws on a transparent layer.
void paintShadow(QPainter& p, const QPainterPath& shape, const QColor& color, const GlassShadow& shadow, double scale)
{
    if (shadow.opacity <= 0 || !color.isValid())
        return;
    const double alpha = std::clamp(color.alphaF() * shadow.opacity, 0.0, 1.0);
    const ShadowImage* made = shadowImage(shape, shadow, scale);
    if (!made || alpha <= 0)
        return;
    const QPointF at = shape.boundingRect().topLeft() + made->origin + QPointF(0, shadow.offsetY);
    p.save();
    p.setOpacity(p.opacity() * alpha);
    if (color.red() == 0 && color.green() == 0 && color.blue() == 0) {
        // A mask draws as black with its alpha.
        p.drawImage(at, made->image);
    } else {
        QImage tinted(made->image.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.setDevicePixelRatio(made->image.devicePixelRatio());
        tinted.fill(QColor(color.red(), color.green(), color.blue()));
        {
            QPainter t(&tinted);
            t.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            t.drawImage(0, 0, made->image);
        }
        p.drawImage(at, tinted);
    }
    p.restore();
}

// Draws `shadows` of `shape` and then `group` (painted in isolation, so its blend modes act on
// its own layers only) onto `painter`. The shadows are cut away under the shape: they fall
// around the glass, not through it.
template <class Shadows, class Group>
void paintGlass(QPainter& painter, const QPainterPath& shape, double shadowReach, Shadows&& shadows, Group&& group)
{
    const QRectF bounds = shape.boundingRect();
    if (!(bounds.width() > 0 && bounds.height() > 0))
        return;
    const double scale = deviceScale(painter);
    QRectF outer = bounds.adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach).toAlignedRect();
    // The layers end where the device does: a shadow beyond its edges would never show (the
    // panel's glass fills its whole window, so its shadow falls outside but for the corners).
    // The device is the one the engine draws on: a widget's painter draws into its window's
    // store, and its device transform holds the widget's place in that window.
    const QPaintEngine* engine = painter.paintEngine();
    if (const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
        device && painter.deviceTransform().type() <= QTransform::TxScale) {
        bool invertible = false;
        const QTransform toLogical = painter.deviceTransform().inverted(&invertible);
        if (invertible) {
            const QRectF visible = toLogical.mapRect(QRectF(0, 0, device->width(), device->height()));
            outer = outer.intersected(visible.toAlignedRect().adjusted(-1, -1, 1, 1));
            if (outer.isEmpty())
                return;
        }
    }

    // The shadows and the group go on the painter one after the other, each from a layer of its
    // own, so only one layer is held at a time; drawing the group over the drawn shadows gives
    // what drawing it over the shadows' layer would.
    {
        QImage layer = makeLayer(outer, scale);
        {
            QPainter l(&layer);
            l.setRenderHint(QPainter::Antialiasing);
            l.translate(-outer.topLeft());
            shadows(l, scale);
            l.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            l.fillPath(shape, Qt::black);
        }
        painter.drawImage(outer.topLeft(), layer);
    }
    const QRectF inner = outer.intersected(bounds.toAlignedRect());
    if (inner.isEmpty())
        return;
    QImage groupLayer = makeLayer(inner, scale);
    {
        QPainter g(&groupLayer);
        g.setRenderHint(QPainter::Antialiasing);
        g.translate(-inner.topLeft());
        g.setPen(Qt::NoPen);
        group(g);
    }
    painter.drawImage(inner.topLeft(), groupLayer);
}

// A fixed tile of fine grain that gives a veil the matte look of frosted glass.
const QImage& grain()
{
    static const QImage tile = [] {
        QImage img(128, 128, QImage::Format_ARGB32_Premultiplied);
        quint32 state = 0x9E3779B9u; // a fixed seed: the same grain on every run
        for (int y = 0; y < img.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const int v = int(state & 255u);
                row[x] = v < 128 ? qRgba(0, 0, 0, 128 - v) : qRgba(v - 128, v - 128, v - 128, v - 128);
            }
        }
        return img;
    }();
    return tile;
}

double reach(const GlassShadow& s)
{
    return s.radius * 1.5 + std::abs(s.offsetY) + 2;
}

} // namespace

namespace GlassCache {
int shadowsMade()
{
    return g_shadowsMade;
}
qsizetype shadowBytes()
{
    return g_shadowBytes;
}
qsizetype shadowBudget()
{
    return kShadowCacheBytes;
}
} // namespace GlassCache

namespace GlassStrength {

double drawn(double strength)
{
    if (std::isnan(strength))
        return GlassStrength::kDefault;
    return std::clamp(strength, 0.0, 1.0);
}

int percent(double strength)
{
    // drawn() is within 0…1, so the product is a finite value within 0…100.
    return static_cast<int>(std::trunc(drawn(strength) * 100.0));
}

} // namespace GlassStrength

QString toString(GlassMaterial material)
{
    switch (material) {
    case GlassMaterial::hudWindow: return QStringLiteral("hudWindow");
    case GlassMaterial::menu: return QStringLiteral("menu");
    case GlassMaterial::popover: return QStringLiteral("popover");
    }
    return QString();
}

GlassMaterialLook GlassMaterialLook::of(GlassMaterial material)
{
    // From the heaviest, darkest material at low strength to the lightest, clearest at high.
    switch (material) {
    case GlassMaterial::hudWindow: return {30, 0.88, 0.09, 0.02, 0.05};
    case GlassMaterial::menu: return {42, 0.80, 0.12, 0.03, 0.06};
    case GlassMaterial::popover: return {54, 0.72, 0.15, 0.04, 0.07};
    }
    return {};
}

GlassSurfaceParameters GlassSurface::parameters(double strength, const GlassContext& context, bool tinted, bool border)
{
    GlassSurfaceParameters p;
    p.strength = GlassStrength::drawn(strength);
    p.form = context.reduceTransparency    ? GlassSurfaceForm::plain
             : context.compositorAvailable ? GlassSurfaceForm::translucent
                                           : GlassSurfaceForm::frosted;
    p.material = p.strength < 0.34 ? GlassMaterial::hudWindow
                 : p.strength < 0.67 ? GlassMaterial::menu
                                     : GlassMaterial::popover;
    const bool plain = p.form == GlassSurfaceForm::plain;
    p.dimming = plain ? 0.0 : std::max(0.32 - 0.16 * p.strength, 0.2);
    p.tintFill = tinted && !plain ? 0.05 : 0.0;
    p.tintOverlay = tinted && !plain ? 0.15 : 0.0;
    p.rimOpacity = border ? (plain ? 0.45 : 0.12) : 0.0;
    p.rimWidth = 1;
    p.shadow = GlassShadow{0.3, 22, 9};
    return p;
}

void GlassSurface::paint(QPainter& painter, const QPainterPath& shape, const Theme& theme, double strength,
                         const GlassContext& context, bool tinted, bool border)
{
    const GlassSurfaceParameters prm = parameters(strength, context, tinted, border);
    const QRectF bounds = shape.boundingRect();
    paintGlass(
        painter, shape, reach(prm.shadow),
        [&](QPainter& p, double scale) { paintShadow(p, shape, Qt::black, prm.shadow, scale); },
        [&](QPainter& g) {
            if (prm.form != GlassSurfaceForm::translucent)
                g.fillPath(shape, theme.surface.color());
            if (prm.form != GlassSurfaceForm::plain) {
                const GlassMaterialLook look = GlassMaterialLook::of(prm.material);
                g.fillPath(shape, withAlpha(QColor(look.grey, look.grey, look.grey), look.fill));
                QLinearGradient frost(bounds.topLeft(), bounds.bottomLeft());
                frost.setColorAt(0, white(look.frostTop));
                frost.setColorAt(0.45, white((look.frostTop + look.frostBottom) / 2 * 0.6));
                frost.setColorAt(1, white(look.frostBottom));
                g.fillPath(shape, frost);
                g.setOpacity(look.grain);
                g.fillPath(shape, QBrush(grain()));
                g.setOpacity(1);
                g.fillPath(shape, black(prm.dimming));
                if (prm.tintFill > 0)
                    g.fillPath(shape, theme.accent.color(prm.tintFill));
                if (prm.tintOverlay > 0) {
                    g.setCompositionMode(QPainter::CompositionMode_Overlay);
                    g.fillPath(shape, theme.accent.color(prm.tintOverlay));
                    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
                }
            }
            if (prm.rimOpacity > 0) {
                // A stroke twice as wide, clipped to the outline: the visible half lies inside.
                QLinearGradient rim(QPointF(bounds.center().x(), bounds.top()), bounds.center());
                rim.setColorAt(0, white(prm.rimOpacity));
                rim.setColorAt(1, white(0));
                g.save();
                g.setClipPath(shape);
                g.strokePath(shape, QPen(QBrush(rim), prm.rimWidth * 2));
                g.restore();
            }
        });
}

GlassTileParameters GlassTileBackground::parameters(double strength, bool focused, const GlassContext& context)
{
    const double s = GlassStrength::drawn(strength);
    GlassTileParameters p;
    p.baseOpacity = context.reduceTransparency ? 0.95 : (s <= 0 ? 0.58 : 0.58 - 0.26 * std::min(s, 1.0));
    p.sheenWhite = focused ? 0.1 : 0.055;
    p.sheenAccent = focused ? 0.12 : 0.035;
    p.glowOverlay = focused ? 0.12 : 0.0;
    p.rimWidth = focused ? 1.1 : 0.8;
    p.rimWhite = focused ? 0.18 : 0.08;
    p.rimSeparator = focused ? 0.5 : 0.22;
    p.accentShadow = focused ? GlassShadow{0.12, 10, 3} : GlassShadow{0.04, 4, 1};
    p.darkShadow = focused ? GlassShadow{0.18, 9, 4} : GlassShadow{0.18, 4, 2};
    return p;
}

void GlassTileBackground::paint(QPainter& painter, const QRectF& rect, double cornerRadius, const Theme& theme,
                                double strength, const GlassContext& context, bool focused)
{
    if (!(rect.width() > 0 && rect.height() > 0))
        return;
    const GlassTileParameters prm = parameters(strength, focused, context);
    const double radius = std::clamp(std::isfinite(cornerRadius) ? cornerRadius : kCornerRadius, 0.0,
                                     std::min(rect.width(), rect.height()) / 2);
    QPainterPath outline;
    outline.addRoundedRect(rect, radius, radius);

    paintGlass(
        painter, outline, std::max(reach(prm.accentShadow), reach(prm.darkShadow)),
        [&](QPainter& p, double scale) {
            paintShadow(p, outline, theme.accent.color(), prm.accentShadow, scale);
            paintShadow(p, outline, Qt::black, prm.darkShadow, scale);
        },
        [&](QPainter& g) {
            g.fillPath(outline, black(prm.baseOpacity));
            g.fillPath(outline, theme.surfaceElevated.color());

            QLinearGradient sheen(rect.topLeft(), rect.bottomRight());
            sheen.setColorAt(0, white(prm.sheenWhite));
            sheen.setColorAt(0.5, theme.accent.color(prm.sheenAccent));
            sheen.setColorAt(1, theme.accent.color(0));
            g.fillPath(outline, sheen);

            if (prm.glowOverlay > 0) {
                g.setCompositionMode(QPainter::CompositionMode_Overlay);
                g.fillPath(outline, theme.accent.color(prm.glowOverlay));
                g.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }

            const double half = prm.rimWidth / 2;
            const QRectF inner = rect.adjusted(half, half, -half, -half);
            QLinearGradient rimGradient(rect.topLeft(), rect.bottomRight());
            rimGradient.setColorAt(0, white(prm.rimWhite));
            rimGradient.setColorAt(0.5, theme.separator.color(prm.rimSeparator));
            rimGradient.setColorAt(1, theme.separator.color(0));
            QPen rim(QBrush(rimGradient), prm.rimWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            rim.setMiterLimit(10);
            g.setPen(rim);
            g.setBrush(Qt::NoBrush);
            const double innerRadius = std::max(radius - half, 0.0);
            g.drawRoundedRect(inner, innerRadius, innerRadius);
        });
}

void GlassShadow::paint(QPainter& painter, const QPainterPath& shape, const QColor& color) const
{
    paintShadow(painter, shape, color, *this, deviceScale(painter));
}
