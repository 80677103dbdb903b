/*
 * Picks the answer by platform and keeps no state, so each call decides anew.
 */
#include "Platform/WindowSystem/Compositor.h"

#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Platform/WindowSystem/X11.h"

#include <QGuiApplication>

namespace {

class DisplayCompositor final : public Compositor {
public:
    bool running() override
    {
        // Without an application object there is no platform to judge by.
        if (!qGuiApp)
            return false;
        if (onQtWaylandPlatform())
            return true;
        // "offscreen", for example, ends here, before any X11 connection is asked for.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return false;
        return X11::compositingManagerRunning(X11::connection());
    }
};

} // namespace

std::unique_ptr<Compositor> Compositor::system()
{
    return std::make_unique<DisplayCompositor>();
}
