#pragma once
// Every facility of the desktop the program reaches, as one value. The program builds it once with
// system(); tests build it from fakes. The composition root (StoreGraph) and the notch controller
// receive it and hand each store the facilities it uses; nothing else reaches the desktop.
#include <memory>

class DoNotDisturbSource;
class LoginItemBackend;
class MicrophoneMuteSource;
class PointerSource;
class Scheduler;
class ScreenSource;
class SystemCounters;
class WindowList;

struct PlatformServices {
    std::shared_ptr<ScreenSource> screens;
    std::shared_ptr<PointerSource> pointer;
    std::shared_ptr<WindowList> windows;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<MicrophoneMuteSource> microphone;
    std::shared_ptr<DoNotDisturbSource> doNotDisturb;
    std::shared_ptr<LoginItemBackend> loginItems;
    std::shared_ptr<SystemCounters> systemCounters;

    // The Linux implementations. Building them connects to nothing yet; each connects when the
    // store that uses it starts.
    static PlatformServices system();
};
