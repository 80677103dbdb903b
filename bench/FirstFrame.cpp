// The benchmark's watch for the first frame of an opening: moves the pointer onto the panel and
// reports how long the screen takes to change in a strip just outside the closed panel, where the
// opening body is the first thing drawn.
//
//   bench_first_frame X Y  SX SY SW SH  [TIMEOUT_MS]
//
// warps the pointer to (X, Y) of the default screen's root window (the server sends the enter
// event a hand would), then reads the strip (SX, SY, SW x SH) of the root window with XGetImage
// every quarter millisecond until a pixel differs from what it showed before the move. Prints
// the milliseconds from the move to that reading on standard output; status 1 when nothing
// changed within TIMEOUT_MS (default 3000), 2 on a usage or display error. Without a compositor
// every window draws straight to the screen, so the root window's pixels are what is shown.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

std::vector<unsigned long> strip(Display* display, Window root, int x, int y, int w, int h)
{
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    pixels.reserve(size_t(w) * size_t(h));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            pixels.push_back(XGetPixel(image, i, j));
    XDestroyImage(image);
    return pixels;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s X Y SX SY SW SH [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    int v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = std::atoi(argv[i + 1]);
    const double timeoutMs = argc > 7 ? std::atof(argv[7]) : 3000;
    if (v[4] <= 0 || v[5] <= 0)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const std::vector<unsigned long> before = strip(display, root, v[2], v[3], v[4], v[5]);
    if (before.empty())
        return 2;
    using Clock = std::chrono::steady_clock;
    XWarpPointer(display, None, root, 0, 0, 0, 0, v[0], v[1]);
    XSync(display, False);
    const Clock::time_point moved = Clock::now();
    for (;;) {
        const std::vector<unsigned long> now = strip(display, root, v[2], v[3], v[4], v[5]);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - moved).count();
        if (!now.empty() && now != before) {
            std::printf("%.2f\n", ms);
            XCloseDisplay(display);
            return 0;
        }
        if (ms > timeoutMs)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    XCloseDisplay(display);
    return 1;
}
