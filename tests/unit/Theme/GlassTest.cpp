#include "Theme/Glass.h"

#include "Theme/AppearanceSettings.h"
#include "Platform/Process/MemoryRelease.h"
#include "support/FakePlatform.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr GlassContext kGlass{false, true};
constexpr GlassContext kNoCompositor{false, false};
constexpr GlassContext kReduced{true, true};

struct SurfaceCase {
    double strength;
    GlassMaterial material;
    double dimming;
};

TEST(GlassSurfaceTest, MaterialAndDimmingFollowTheStrength)
{
    const SurfaceCase cases[] = {
        {0, GlassMaterial::hudWindow, 0.32},     {0.3399, GlassMaterial::hudWindow, 0.32 - 0.16 * 0.3399},
        {0.34, GlassMaterial::menu, 0.32 - 0.16 * 0.34}, {0.55, GlassMaterial::menu, 0.232},
        {0.6699, GlassMaterial::menu, 0.32 - 0.16 * 0.6699}, {0.67, GlassMaterial::popover, 0.2128},
        {0.75, GlassMaterial::popover, 0.2},     {1, GlassMaterial::popover, 0.2},
        {-0.5, GlassMaterial::hudWindow, 0.32},  {1.7, GlassMaterial::popover, 0.2},
        {std::nan(""), GlassMaterial::menu, 0.232}, // an unusable strength draws as the default
    };
    for (const SurfaceCase& c : cases) {
        for (const GlassContext& ctx : {kGlass, kNoCompositor}) {
            const GlassSurfaceParameters p = GlassSurface::parameters(c.strength, ctx, true, false);
            EXPECT_EQ(p.material, c.material) << c.strength;
            EXPECT_NEAR(p.dimming, c.dimming, 1e-12) << c.strength;
            EXPECT_EQ(p.tintFill, 0.05);
            EXPECT_EQ(p.tintOverlay, 0.15);
            EXPECT_EQ(p.rimOpacity, 0.0);
            EXPECT_EQ(p.shadow, (GlassShadow{0.3, 22, 9}));
        }
    }
    EXPECT_EQ(GlassSurface::parameters(-0.5, kGlass, true, true), GlassSurface::parameters(0, kGlass, true, true));
    EXPECT_EQ(GlassSurface::parameters(1.7, kGlass, true, true), GlassSurface::parameters(1, kGlass, true, true));
    EXPECT_EQ(toString(GlassSurface::parameters(0.55, kGlass, true, false).material), "menu");
}

TEST(GlassSurfaceTest, FormFollowsCompositorAndReduceTransparency)
{
    const auto glass = GlassSurface::parameters(0.55, kGlass, true, true);
    EXPECT_EQ(glass.form, GlassSurfaceForm::translucent);
    EXPECT_EQ(glass.rimOpacity, 0.12);

    auto frosted = GlassSurface::parameters(0.55, kNoCompositor, true, true);
    EXPECT_EQ(frosted.form, GlassSurfaceForm::frosted);
    frosted.form = GlassSurfaceForm::translucent;
    EXPECT_EQ(frosted, glass) << "without a compositor only the bed changes";

    for (const GlassContext& reduced : {kReduced, GlassContext{true, false}}) {
        const auto plain = GlassSurface::parameters(0.55, reduced, true, true);
        EXPECT_EQ(plain.form, GlassSurfaceForm::plain);
        EXPECT_EQ(plain.tintFill, 0.0);
        EXPECT_EQ(plain.tintOverlay, 0.0);
        EXPECT_EQ(plain.dimming, 0.0);
        EXPECT_EQ(plain.rimOpacity, 0.45);
        EXPECT_EQ(plain.shadow, glass.shadow);
    }
    const auto bare = GlassSurface::parameters(0.55, kGlass, false, false);
    EXPECT_EQ(bare.tintFill, 0.0);
    EXPECT_EQ(bare.rimOpacity, 0.0);
    EXPECT_EQ(bare.shadow, glass.shadow);
}

TEST(GlassTileTest, BaseOpacityFollowsTheStrength)
{
    const std::pair<double, double> cases[] = {{0, 0.58},     {-1, 0.58}, {0.55, 0.437}, {1, 0.32},
                                               {2, 0.32},     {0.25, 0.515}, {std::nan(""), 0.437}};
    for (const auto& [strength, base] : cases) {
        EXPECT_NEAR(GlassTileBackground::parameters(strength, false, kGlass).baseOpacity, base, 1e-12) << strength;
        // A tile lies on the notch body, so the compositor does not matter to it.
        EXPECT_EQ(GlassTileBackground::parameters(strength, false, kNoCompositor),
                  GlassTileBackground::parameters(strength, false, kGlass));
        EXPECT_EQ(GlassTileBackground::parameters(strength, true, kReduced).baseOpacity, 0.95) << strength;
    }
}

TEST(GlassStrengthTest, PercentIsTruncatedFromTheClampedValue)
{
    const std::pair<double, int> cases[] = {{0.55, 55}, {0.57, 56}, {0, 0},     {1, 100},
                                            {1.7, 100}, {-0.2, 0},  {std::nan(""), 55},
                                            {std::numeric_limits<double>::infinity(), 100}};
    for (const auto& [strength, percent] : cases)
        EXPECT_EQ(GlassStrength::percent(strength), percent) << strength;
}

// --- What the backdrops paint -------------------------------------------------------------

// A background of hard stripes, so whatever shows through a layer is easy to find.
QImage stripes(QColor a, QColor b)
{
    QImage img(300, 220, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    for (int x = 0; x < img.width(); x += 10)
        p.fillRect(x, 0, 10, img.height(), (x / 10) % 2 ? a : b);
    return img;
}

QImage withTile(QImage img, double strength, const GlassContext& ctx, const Theme& theme = Theme::defaultTheme())
{
    QPainter p(&img);
    GlassTileBackground::paint(p, QRectF(50, 40, 200, 120), 22, theme, strength, ctx);
    return img;
}

QImage withBody(QImage img, double strength, const GlassContext& ctx, const Theme& theme = Theme::defaultTheme())
{
    QPainterPath notch;
    notch.addRoundedRect(QRectF(50, 0, 200, 150), 32, 32);
    QPainter p(&img);
    GlassSurface::paint(p, notch, theme, strength, ctx);
    return img;
}

// How far apart the two stripe colours come out at `pos`, as a share of how far apart they
// were: 1 = fully see-through, 0 = opaque.
double seeThrough(const std::function<QImage(QImage)>& paint, QPoint pos)
{
    const QImage light = paint(stripes(Qt::white, Qt::white));
    const QImage dark = paint(stripes(Qt::black, Qt::black));
    const QColor l = light.pixelColor(pos), d = dark.pixelColor(pos);
    return (std::abs(l.red() - d.red()) + std::abs(l.green() - d.green()) + std::abs(l.blue() - d.blue())) / (3 * 255.0);
}

TEST(GlassPaintTest, TileLetsMoreThroughAsStrengthRises)
{
    const QPoint centre(150, 100);
    const double at0 = seeThrough([](QImage i) { return withTile(i, 0, kGlass); }, centre);
    const double at055 = seeThrough([](QImage i) { return withTile(i, 0.55, kGlass); }, centre);
    const double at1 = seeThrough([](QImage i) { return withTile(i, 1, kGlass); }, centre);
    const double reduced = seeThrough([](QImage i) { return withTile(i, 1, kReduced); }, centre);
    EXPECT_LT(at0, at055);
    EXPECT_LT(at055, at1);
    EXPECT_NEAR(at055, (1 - 0.437) * (1 - 0.08), 0.03); // base and body over the background
    EXPECT_LT(reduced, 0.06);
    // Outside the tile and its shadows the background is untouched.
    EXPECT_EQ(withTile(stripes(Qt::red, Qt::blue), 0.55, kGlass).pixelColor(5, 5), QColor(Qt::blue));
}

TEST(GlassPaintTest, TileSheenGlowRimAndShadowsShowAndGrowWithFocus)
{
    const QColor grey(128, 128, 128);
    const auto tile = [&](bool focused) {
        QImage img = stripes(grey, grey);
        QPainter p(&img);
        GlassTileBackground::paint(p, QRectF(50, 40, 200, 120), 22, Theme::defaultTheme(), 0.55, kGlass, focused);
        return img;
    };
    const QImage plain = tile(false);
    const QImage focused = tile(true);
    const auto light = [](const QImage& img, int x, int y) { return qGray(img.pixel(x, y)); };
    // Accent minus red: how far a pixel leans towards the (blue) accent.
    const auto accentLean = [](const QImage& img, int x, int y) {
        const QColor c = img.pixelColor(x, y);
        return c.blue() - c.red();
    };
    // The sheen lights the top-left of the tile and fades towards the bottom-right; focus
    // strengthens it.
    EXPECT_GT(light(plain, 80, 60), light(plain, 220, 140) + 2);
    EXPECT_GT(light(focused, 80, 60), light(plain, 80, 60));
    // Focus tints the whole tile towards the accent.
    EXPECT_GT(accentLean(focused, 220, 140), accentLean(plain, 220, 140) + 3);
    // The rim brightens the top edge, more so with focus.
    EXPECT_GT(light(plain, 150, 40), light(plain, 150, 44));
    EXPECT_GT(light(focused, 150, 40), light(plain, 150, 40));
    // The focused shadows reach further below the tile.
    EXPECT_LT(light(focused, 150, 168), light(plain, 150, 168));
}

TEST(GlassPaintTest, TileShadowFallsBelowNotThrough)
{
    const QImage img = withTile(stripes(Qt::white, Qt::white), 0.55, kGlass);
    EXPECT_LT(img.pixelColor(150, 163).red(), 250) << "dark shadow under the bottom edge";
    EXPECT_EQ(img.pixelColor(150, 36).red(), 255) << "little above the top edge";
}

// A widget that paints a tile backdrop over all of itself.
class TileBed : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        GlassTileBackground::paint(p, QRectF(rect()), 22, Theme::defaultTheme(), 0.55, kGlass);
    }
};

TEST(GlassPaintTest, TileInAWidgetAwayFromItsWindowsCornerIsDrawnWhole)
{
    // A shown widget's painter draws into its window's store, with the widget's place in the
    // transform: the backdrop of a widget far from the window's top-left corner is drawn whole,
    // as it is when the widget is drawn alone.
    for (const QPoint at : {QPoint(0, 0), QPoint(60, 30), QPoint(220, 130)}) {
        QWidget window;
        window.resize(400, 260);
        auto* bed = new TileBed(&window);
        bed->setGeometry(QRect(at, QSize(160, 100)));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.repaint();
        const QImage alone = bed->grab().toImage();
        const QImage shown = window.screen()->grabWindow(window.winId(), at.x(), at.y(), 160, 100).toImage();
        for (const QPoint pos : {QPoint(30, 30), QPoint(80, 50), QPoint(130, 75)})
            EXPECT_EQ(shown.pixelColor(pos), alone.pixelColor(pos)) << "at " << at.x() << "," << at.y();
        EXPECT_NE(alone.pixelColor(130, 75), window.palette().color(QPalette::Window));
    }
}

TEST(GlassPaintTest, NotchBodyFormsOverABusyBackground)
{
    const QPoint inside(150, 70);
    const double glass0 = seeThrough([](QImage i) { return withBody(i, 0, kGlass); }, inside);
    const double glass1 = seeThrough([](QImage i) { return withBody(i, 1, kGlass); }, inside);
    EXPECT_GT(glass0, 0.0);
    EXPECT_LT(glass0, glass1);
    // Without a compositor and with reduce transparency the body hides what lies behind.
    for (const GlassContext& ctx : {kNoCompositor, kReduced})
        for (double s : {0.0, 0.55, 1.0})
            EXPECT_LT(seeThrough([&](QImage i) { return withBody(i, s, ctx); }, inside), 0.05);

    // With reduce transparency the body is the surface colour alone.
    Theme theme = Theme::defaultTheme();
    theme.surface = ThemeColor{0.2, 0.6, 0.4, 1};
    const QColor plain = withBody(stripes(Qt::red, Qt::blue), 0.55, kReduced, theme).pixelColor(inside);
    EXPECT_EQ(plain.rgb(), qRgb(51, 153, 102));

    // The shadow lies under the lower edge.
    EXPECT_LT(withBody(stripes(Qt::white, Qt::white), 0.55, kGlass).pixelColor(150, 160).red(), 235);
}

TEST(GlassPaintTest, OutOfRangeColoursAreClampedWhereDrawn)
{
    Theme theme = Theme::defaultTheme();
    theme.surface = ThemeColor{2, -1, 0.5, 3};
    const QColor c = withBody(stripes(Qt::red, Qt::blue), 0.55, kReduced, theme).pixelColor(150, 70);
    EXPECT_EQ(c.rgb(), qRgb(255, 0, 128));
    EXPECT_EQ(theme.surface.red, 2.0);
}

TEST(AppearanceSettingsTest, FollowsTheCompositorItIsHanded)
{
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_FALSE(Compositor::system()->running());

    AppearanceSettings s;
    auto compositor = std::make_shared<FakeCompositor>();
    s.setCompositor(compositor);
    EXPECT_FALSE(s.compositorAvailable());
    int changes = 0;
    QObject guard;
    QObject::connect(&s, &AppearanceSettings::compositorAvailableChanged, &guard, [&] { ++changes; });
    compositor->on = true;
    EXPECT_FALSE(s.compositorAvailable()); // asked once, until asked again
    s.refreshCompositorAvailability();
    s.setReduceTransparency(true);
    EXPECT_EQ(s.glassContext(), (GlassContext{true, true}));
    EXPECT_EQ(changes, 1);
    s.setCompositor(nullptr);
    s.setReduceTransparency(false);
    EXPECT_EQ(s.glassContext(), (GlassContext{false, false}));
    EXPECT_EQ(changes, 2);
}

} // namespace

TEST(GlassPaintTest, ShadowsAreMadeOncePerOutlineAndKeptWithinTheBudget)
{
    QImage img(400, 300, QImage::Format_ARGB32_Premultiplied);
    const Theme theme = Theme::defaultTheme();
    auto tileAt = [&](QPointF topLeft, QSizeF size, QColor accent = QColor()) {
        Theme t = theme;
        if (accent.isValid())
            t.accent = ThemeColor{accent.redF(), accent.greenF(), accent.blueF(), 1};
        QPainter p(&img);
        GlassTileBackground::paint(p, QRectF(topLeft, size), 22, t, 0.55, kGlass);
    };
    tileAt({10, 10}, {151, 71});
    const int made = GlassCache::shadowsMade();
    // The same outline elsewhere, and again: its two shadows are drawn from what was kept.
    for (int i = 0; i < 5; ++i)
        tileAt({10.0 + 30 * i, 40.0 + 7 * i}, {151, 71});
    EXPECT_EQ(GlassCache::shadowsMade(), made);
    // Another accent colour is drawn from the same kept shapes; another size makes new ones.
    tileAt({10, 10}, {151, 71}, QColor(1, 2, 3));
    EXPECT_EQ(GlassCache::shadowsMade(), made);
    tileAt({10, 10}, {133, 57}); // sizes no other test paints
    EXPECT_EQ(GlassCache::shadowsMade(), made + 1); // a resting tile's two shadows share one shape

    // Many sizes (a body passing through every frame of a resize) never outgrow the budget.
    for (int h = 40; h < 300; h += 4) {
        QPainterPath body;
        body.addRoundedRect(QRectF(0, 0, 380, h), 32, 32);
        QPainter p(&img);
        GlassSurface::paint(p, body, theme, 0.55, kGlass);
    }
    EXPECT_GT(GlassCache::shadowBytes(), 0);
    EXPECT_LE(GlassCache::shadowBytes(), GlassCache::shadowBudget());
}

// The kept shadows only spare work: once the kept stores are forgotten they are gone, and the
// tile they belong to is drawn alike from shadows made anew.
TEST(GlassPaintTest, ForgottenShadowsAreMadeAgainAlike)
{
    const Theme theme = Theme::defaultTheme();
    auto tile = [&] {
        QImage img(240, 160, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        GlassTileBackground::paint(p, QRectF(20, 20, 141, 83), 22, theme, 0.55, kGlass);
        return img;
    };
    const QImage before = tile();
    ASSERT_GT(GlassCache::shadowBytes(), 0);
    MemoryRelease::forgetKept();
    EXPECT_EQ(GlassCache::shadowBytes(), 0);
    const int made = GlassCache::shadowsMade();
    EXPECT_EQ(tile(), before);
    EXPECT_EQ(GlassCache::shadowsMade(), made + 1);
}
