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

TEST(SessionPlatform, XWaylandFirstThenTheCompositorAndANoteForEveryWaylandStart)
{
    // X11 first; where DISPLAY names no X server that answers, Qt takes the compositor.
    EXPECT_EQ(SessionPlatform::xcbFirst(), QByteArray("xcb;wayland"));
    struct Case {
        const char* what;
        SessionPlatform::Environment env;
        const char* platform;
        const char* note; // a part of the note, or "" for none
    };
    const Case cases[] = {
        {"through XWayland", {"wayland", "wayland-0", ":1", ""}, "xcb", ""},
        {"an X11 session", {"x11", "", ":0", ""}, "xcb", ""},
        {"no X server at DISPLAY", {"wayland", "wayland-0", ":99", ""}, "wayland", "no X server answers at DISPLAY=:99"},
        {"no DISPLAY", {"wayland", "wayland-0", "", ""}, "wayland", "(DISPLAY is not set)"},
        {"the user chose wayland", {"wayland", "wayland-0", ":1", "wayland"}, "wayland", "QT_QPA_PLATFORM=wayland"},
        {"the user chose wayland-egl", {"wayland", "wayland-0", ":1", "wayland-egl"}, "wayland-egl", "QT_QPA_PLATFORM=wayland-egl"},
        {"the user chose offscreen", {"wayland", "wayland-0", ":1", "offscreen"}, "offscreen", ""},
    };
    for (const Case& c : cases) {
        const QString note = SessionPlatform::noteFor(c.env, QString::fromLatin1(c.platform));
        if (*c.note)
            EXPECT_TRUE(note.contains(QLatin1String(c.note))) << c.what << ": " << note.toStdString();
        else
            EXPECT_TRUE(note.isEmpty()) << c.what << ": " << note.toStdString();
    }
}
