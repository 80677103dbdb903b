#include "Platform/PlatformServices.h"

#include "Platform/DoNotDisturbSource.h"
#include "Platform/LoginItemBackend.h"
#include "Platform/MicrophoneMuteSource.h"
#include "Platform/Pointer.h"
#include "Platform/Scheduler.h"
#include "Platform/ScreenDescriptor.h"
#include "Platform/SystemCounters.h"

namespace {
// A shared pointer to an object that lives for the whole process and is not owned.
template <typename T>
std::shared_ptr<T> unowned(T& object)
{
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}
} // namespace

PlatformServices PlatformServices::system()
{
    PlatformServices s;
    s.screens = std::make_shared<QtScreenSource>();
    s.pointer = unowned(PointerSource::system());
    s.windows = unowned(WindowList::application());
    s.scheduler = unowned(Scheduler::main());
    s.microphone = MicrophoneMuteSource::system();
    s.doNotDisturb = DoNotDisturbSource::system();
    s.loginItems = std::make_shared<XdgAutostartLoginItem>();
    s.systemCounters = SystemCounters::system();
    return s;
}
