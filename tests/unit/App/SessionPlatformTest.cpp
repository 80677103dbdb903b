/*
 * Made-up sessions go through choose and noteFor as plain values, so these tables need no display
 * server. choose turns the session's variables and the probe answers into a Choice, platformsFor
 * turns that into the platform name for Qt, and noteFor words a note when a Wayland session ends
 * up in an ordinary window. ask is called once, with a session it must not probe. The tests share
 * no state and can run in any order.
 */
#include "App/SessionPlatform.h"

#include <gtest/gtest.h>

using SessionPlatform::Answers;
using SessionPlatform::Choice;

TEST(SessionPlatform, LayerShellFirstThenXWaylandThenTheCompositorAsAWindow)
{
    // The four strings of env are, in order, the session type, the Wayland display, DISPLAY and
    // the platform the user named; an empty string stands for a variable that is not set.
    struct Case {
        const char* what;
        SessionPlatform::Environment env;
        Answers answers;
        Choice want;
    };
    // The first flag says that an X server answered, the second that the compositor offers layer
    // shell.
    const Answers none{false, false}, xOnly{true, false}, layerOnly{false, true}, both{true, true};
    // With wayland, wayland-0 and no platform named, the answers decide: both gives layerShell,
    // xOnly gives xcb and none gives waylandNative. A row can set DISPLAY and still have no X
    // server, so the variable alone proves nothing.
    const Case cases[] = {
        {"X11 session", {"x11", "", ":0", ""}, xOnly, Choice::qtDefault},
        {"X11 session, a layer-shell compositor somewhere", {"x11", "", ":0", ""}, both, Choice::qtDefault},
        {"no session type, X only", {"", "", ":0", ""}, xOnly, Choice::qtDefault},
        {"Wayland with layer shell and XWayland", {"wayland", "wayland-0", ":1", ""}, both, Choice::layerShell},
        {"Wayland with layer shell, no X server", {"wayland", "wayland-0", "", ""}, layerOnly, Choice::layerShell},
        {"Wayland display without a session type", {"", "wayland-0", ":1", ""}, both, Choice::layerShell},
        {"Wayland without layer shell, with XWayland", {"wayland", "wayland-0", ":1", ""}, xOnly, Choice::xcb},
        {"session type without a Wayland display", {"wayland", "", ":1", ""}, xOnly, Choice::xcb},
        {"DISPLAY names no X server", {"wayland", "wayland-0", ":97", ""}, none, Choice::waylandNative},
        {"Wayland without an X server", {"wayland", "wayland-0", "", ""}, none, Choice::waylandNative},
        // A Wayland platform the user names is a layer surface where the compositor offers it;
        // any other choice is the user's.
        {"the user chose wayland", {"wayland", "wayland-0", ":1", "wayland"}, both, Choice::layerShell},
        {"the user chose wayland, no X server", {"wayland", "wayland-0", "", "wayland"}, layerOnly, Choice::layerShell},
        {"the user chose wayland-egl", {"wayland", "wayland-0", ":1", "wayland-egl"}, both, Choice::layerShell},
        {"Wayland first in a list", {"wayland", "wayland-0", ":1", "wayland;xcb"}, both, Choice::layerShell},
        {"Wayland with an option", {"wayland", "wayland-0", ":1", "wayland:nodecor"}, layerOnly, Choice::layerShell},
        {"the user chose wayland, no layer shell", {"wayland", "wayland-0", ":1", "wayland"}, xOnly, Choice::qtDefault},
        {"the user chose wayland in an X11 session", {"x11", "", ":0", "wayland"}, both, Choice::qtDefault},
        {"the user chose xcb", {"wayland", "wayland-0", ":1", "xcb"}, both, Choice::qtDefault},
        {"X11 first in a list", {"wayland", "wayland-0", ":1", "xcb;wayland"}, both, Choice::qtDefault},
        {"the user chose, no X server", {"wayland", "wayland-0", "", "offscreen"}, none, Choice::qtDefault},
    };
    // EXPECT lets the later rows run after a failing one, and the row's text tells which one
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(SessionPlatform::choose(c.env, c.answers), c.want) << c.what;
}

TEST(SessionPlatform, QtIsHandedOnlyThePlatformThatAnswered)
{
    // Never a list with a platform that may not be there: Qt would report the one that failed as
    // a broken install before taking the next.
    EXPECT_EQ(SessionPlatform::platformsFor(Choice::xcb), QByteArray("xcb"));
    // layerShell and waylandNative share one platform name, so the name alone does not tell a
    // layer surface from a window; noteFor takes the Choice as well.
    EXPECT_EQ(SessionPlatform::platformsFor(Choice::layerShell), QByteArray("wayland"));
    EXPECT_EQ(SessionPlatform::platformsFor(Choice::waylandNative), QByteArray("wayland"));
    EXPECT_TRUE(SessionPlatform::platformsFor(Choice::qtDefault).isEmpty());
    // Nothing is asked of a session whose platform is Qt's to pick.
    const Answers asked = SessionPlatform::ask({"x11", "", "", ""});
    EXPECT_FALSE(asked.xServer || asked.layerShell);
}

TEST(SessionPlatform, ANoteForEveryStartAsAnOrdinaryWaylandWindow)
{
    struct Case {
        const char* what;
        SessionPlatform::Environment env;
        const char* platform;
        Choice choice;
        const char* note; // a part of the note, or "" for none
    };
    // Platform and Choice count together: wayland with layerShell gets no note, wayland with
    // waylandNative does. With qtDefault the user's platform decides, so wayland-egl is noted and
    // offscreen is not.
    const Case cases[] = {
        {"through XWayland", {"wayland", "wayland-0", ":1", ""}, "xcb", Choice::xcb, ""},
        {"an X11 session", {"x11", "", ":0", ""}, "xcb", Choice::qtDefault, ""},
        {"a layer surface", {"wayland", "wayland-0", ":1", ""}, "wayland", Choice::layerShell, ""},
        {"no X server at DISPLAY", {"wayland", "wayland-0", ":99", ""}, "wayland", Choice::waylandNative,
         "no X server answers at DISPLAY=:99"},
        {"no DISPLAY", {"wayland", "wayland-0", "", ""}, "wayland", Choice::waylandNative, "(DISPLAY is not set)"},
        {"the user chose wayland", {"wayland", "wayland-0", ":1", "wayland"}, "wayland", Choice::qtDefault,
         "QT_QPA_PLATFORM=wayland"},
        {"the user chose wayland-egl", {"wayland", "wayland-0", ":1", "wayland-egl"}, "wayland-egl", Choice::qtDefault,
         "QT_QPA_PLATFORM=wayland-egl"},
        {"the user chose offscreen", {"wayland", "wayland-0", ":1", "offscreen"}, "offscreen", Choice::qtDefault, ""},
    };
    for (const Case& c : cases) {
        const QString note = SessionPlatform::noteFor(c.env, QString::fromLatin1(c.platform), c.choice);
        // No note needs its own branch: every string contains the empty one, so contains would let
        // a stray note pass.
        if (*c.note)
            EXPECT_TRUE(note.contains(QLatin1String(c.note))) << c.what << ": " << note.toStdString();
        else
            EXPECT_TRUE(note.isEmpty()) << c.what << ": " << note.toStdString();
    }
}
