#include "Platform/WindowSystem/X11.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>

// Which windows stacked above the panel cover it. Ids as an X server hands them out: this
// program's in 0x0400000-0x05fffff, the window manager's in 0x0200000..., a bar's in 0x0600000...
TEST(X11Covering, OtherProgramsWindowsOverThePanelCoverItTheProgramsOwnDoNot)
{
    const uint32_t base = 0x0400000, mask = 0x01fffff;
    const QRect panel(860, 0, 200, 32);
    const QRect overPanel(0, 0, 1920, 30);
    // Inside each frame of the window manager, the client it marked with WM_STATE.
    const std::map<uint32_t, uint32_t> clients = {
        {0x0200010, 0x0600001}, // the bar's frame: the bar itself (the program's tray icon sits further down in it)
        {0x0200020, 0x0400042}, // a dialog of the program, framed
        {0x0200030, 0},         // a frame with no client marked
    };
    auto clientOf = [&](uint32_t w) {
        const auto it = clients.find(w);
        return it == clients.end() ? 0u : it->second;
    };
    struct Case {
        const char* what;
        X11::StackedWindow window;
        bool covers;
    };
    const Case cases[] = {
        {"a bar holding the program's tray icon", {0x0200010, true, false, true, overPanel}, true},
        {"the program's framed dialog", {0x0200020, true, false, true, overPanel}, false},
        {"a frame without a marked client", {0x0200030, true, false, true, overPanel}, true},
        {"the program's unframed popover", {0x0400077, true, false, true, overPanel}, false},
        {"another program's unframed window", {0x0800005, true, false, true, overPanel}, true},
        {"a window beside the panel", {0x0800006, true, false, true, QRect(0, 0, 400, 30)}, false},
        {"an unmapped window", {0x0800007, false, false, true, overPanel}, false},
        {"a menu (override-redirect)", {0x0800008, true, true, true, overPanel}, false},
        {"an input-only window", {0x0800009, true, false, false, overPanel}, false},
    };
    std::vector<X11::StackedWindow> all;
    std::vector<uint32_t> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> alone = X11::coveringWindows(panel, {c.window}, base, mask, clientOf);
        EXPECT_EQ(alone.size() == 1, c.covers);
        all.push_back(c.window);
        if (c.covers)
            expected.push_back(c.window.id);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(X11::coveringWindows(panel, all, base, mask, clientOf), expected);
}
