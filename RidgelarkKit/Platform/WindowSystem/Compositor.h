#pragma once
// Whether the desktop composites windows, so that a translucent window shows what lies behind it.
#include <memory>

class Compositor {
public:
    virtual ~Compositor() = default;
    // Asks the display now: under Wayland always; on X11 while some client owns the
    // _NET_WM_CM_S<screen> selection; never on other platforms (offscreen).
    virtual bool running() = 0;

    static std::unique_ptr<Compositor> system();
};
