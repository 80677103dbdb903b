/*
 * Checks the geometry used for layer surfaces on plain rectangles, then the probes for a
 * compositor and an X server. Window and screen rectangles share one coordinate space, from which
 * a panel's placement becomes anchors and margins relative to its screen, while a dialog's place
 * stays in the shared space.
 */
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
    // Centred on a 1920 wide screen, a 536 wide window starts at (1920 - 536) / 2 = 692, and 693
    // still counts. A width of 201 gives 859.5, so 860 is within a pixel of the rounded 859. At
    // 100 the window is off centre and gets a left anchor with that margin.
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

// No window manager places a dialog of the panel where the panel is a layer surface: it goes
// centred over the panel, and stays on the panel's output.
TEST(LayerShell, ADialogStandsCentredOverThePanelOnItsOutput)
{
    struct Case {
        const char* what;
        QRect screen;
        QRect panel;
        QSize dialog;
        QPoint want;
    };
    const QRect main(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
    // In the first row the panel's centre is x 692 + 268 = 960 and y 179, so a 300 by 150 dialog
    // starts at 810, 104. At the right edge, 1810 - 300 = 1510 is pulled back to 1920 - 600 =
    // 1320. For a dialog larger than the screen both limits conflict, and the top left one wins.
    const Case cases[] = {
        {"smaller than the open panel", main, {692, 0, 536, 358}, {300, 150}, {810, 104}},
        {"taller than the open panel: held at the top", main, {692, 0, 536, 358}, {600, 430}, {660, 0}},
        {"over a panel at the screen's right edge", main, {1700, 0, 220, 300}, {600, 430}, {1320, 0}},
        {"on a second screen", right, {1920 + 372, 40, 536, 358}, {400, 300}, {1920 + 440, 69}},
        {"larger than the screen: its top left corner on it", main, {692, 0, 536, 358}, {2000, 1200}, {0, 0}},
        {"no panel: centred on the screen", main, QRect(), {600, 430}, {660, 325}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayerShell::dialogPlaceFor(c.screen, c.panel, c.dialog), c.want) << c.what;
}

TEST(LayerShell, NothingAnswersWhereNoServerListens)
{
    // Where nothing listens there is no compositor, and so no layer shell, and no X server.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The directory was just created and is empty, so a compositor running on the test machine
    // cannot answer under this path.
    EXPECT_FALSE(LayerShell::offeredAt((dir.path() + QStringLiteral("/wayland-none")).toLocal8Bit()));
    EXPECT_FALSE(X11::serverAnswersAt(":9137"));
    EXPECT_FALSE(X11::serverAnswersAt(QByteArray()));
}
