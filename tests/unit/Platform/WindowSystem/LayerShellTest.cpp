#include "Platform/WindowSystem/LayerShell.h"
#include "Platform/WindowSystem/X11.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using LayerShell::Anchor;
using LayerShell::Placement;

TEST(LayerShell, TheSurfaceLiesWhereTheProgramPlacedItsWindow)
{
    struct Case {
        const char* what;
        QRect screen;
        QRect window;
        Placement want;
    };
    const QRect main(0, 0, 1920, 1080), right(1920, 0, 1280, 1024), below(0, 1080, 1366, 768);
    const Case cases[] = {
        {"centred at the top: left to the compositor", main, {692, 0, 536, 32}, {Anchor::top, 0, 0, {536, 32}}},
        {"an odd width, rounded down as the compositor does", main, {860, 0, 201, 32}, {Anchor::top, 0, 0, {201, 32}}},
        {"a pixel off centre still counts as centred", main, {693, 0, 536, 300}, {Anchor::top, 0, 0, {536, 300}}},
        {"open and tall", main, {692, 0, 536, 600}, {Anchor::top, 0, 0, {536, 600}}},
        {"below a bar", main, {692, 40, 536, 32}, {Anchor::top, 40, 0, {536, 32}}},
        {"off centre: held to the left edge", main, {100, 0, 200, 32}, {Anchor::top | Anchor::left, 0, 100, {200, 32}}},
        {"centred on a second screen", right, {1920 + 372, 0, 536, 32}, {Anchor::top, 0, 0, {536, 32}}},
        {"off centre on a second screen", right, {1920 + 10, 0, 536, 32}, {Anchor::top | Anchor::left, 0, 10, {536, 32}}},
        {"on a screen below the main one", below, {415, 1080, 536, 32}, {Anchor::top, 0, 0, {536, 32}}},
        {"above its screen's top: no negative margin", main, {692, -5, 536, 32}, {Anchor::top, 0, 0, {536, 32}}},
    };
    for (const Case& c : cases) {
        const Placement got = LayerShell::placementFor(c.screen, c.window);
        EXPECT_EQ(got.anchor, c.want.anchor) << c.what;
        EXPECT_EQ(got.marginTop, c.want.marginTop) << c.what;
        EXPECT_EQ(got.marginLeft, c.want.marginLeft) << c.what;
        EXPECT_EQ(got.size, c.want.size) << c.what;
    }
}

TEST(LayerShell, NothingAnswersWhereNoServerListens)
{
    // Where nothing listens there is no compositor, and so no layer shell, and no X server.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(LayerShell::offeredAt((dir.path() + QStringLiteral("/wayland-none")).toLocal8Bit()));
    EXPECT_FALSE(X11::serverAnswersAt(":9137"));
    EXPECT_FALSE(X11::serverAnswersAt(QByteArray()));
}
