/*
 * Answers whether windows are composited: yes under Wayland, by asking the X server under xcb, and
 * no on other platforms or without an application object.
 */
#include "Platform/Desktop/Compositor.h"

#include "Platform/Desktop/X11.h"

#include <QGuiApplication>

namespace {

class DisplayCompositor final : public Compositor {
public:
    bool running() override
    {
        if (!qGuiApp)
            return false;
        const QString platform = QGuiApplication::platformName();
        // A prefix test, so names such as wayland-egl count too.
        if (platform.startsWith(QLatin1String("wayland")))
            return true;
        if (platform != QLatin1String("xcb"))
            return false;
        return X11::compositingManagerRunning(X11::connection());
    }
};

} // namespace

std::unique_ptr<Compositor> Compositor::system()
{
    return std::make_unique<DisplayCompositor>();
}
