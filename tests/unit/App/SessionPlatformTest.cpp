#include "App/SessionPlatform.h"

#include <gtest/gtest.h>

using SessionPlatform::Choice;

TEST(SessionPlatform, WaylandSessionsWithAnXServerRunThroughXWayland)
{
    struct Case {
        const char* what;
        SessionPlatform::Environment env;
        Choice want;
    };
    const Case cases[] = {
        {"X11 session", {"x11", "", ":0", ""}, Choice::qtDefault},
        {"no session type, X only", {"", "", ":0", ""}, Choice::qtDefault},
        {"Wayland with XWayland", {"wayland", "wayland-0", ":1", ""}, Choice::xcb},
        {"Wayland display without a session type", {"", "wayland-0", ":1", ""}, Choice::xcb},
        {"session type without a Wayland display", {"wayland", "", ":1", ""}, Choice::xcb},
        {"Wayland without an X server", {"wayland", "wayland-0", "", ""}, Choice::waylandNative},
        {"the user chose wayland", {"wayland", "wayland-0", ":1", "wayland"}, Choice::qtDefault},
        {"the user chose xcb", {"wayland", "wayland-0", ":1", "xcb"}, Choice::qtDefault},
        {"the user chose, no X server", {"wayland", "wayland-0", "", "offscreen"}, Choice::qtDefault},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionPlatform::choose(c.env), c.want) << c.what;
}
