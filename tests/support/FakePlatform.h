#pragma once
// A PlatformServices made of fakes: fake screens, pointer, keyboard focus, windows and a manual clock, quiet
// status sources, an in-memory login item, no compositor, a desktop that states no wishes and
// in-memory preferences, in which every web service points at a server of its own on this machine
// (404 for everything until a test gives it answers; a request elsewhere fails the test, see
// support/TestWebClient.h). Tests adjust the members and hand services() to
// the store graph or the controller; the fakes must outlive what they were handed to.
#include "Platform/WindowSystem/Compositor.h"
#include "Platform/Freedesktop/DesktopPreferences.h"
#include "Platform/Files/FileSteps.h"
#include "Platform/Files/SaveHealth.h"
#include "Platform/Freedesktop/AutostartBackend.h"
#include "Platform/Core/PlatformServices.h"
#include "Platform/Files/UserDefaults.h"
#include "support/AudioFakes.h"
#include "support/FakeCalendarSource.h"
#include "support/FakeCamera.h"
#include "support/FakeFocusWindows.h"
#include "support/FakeLauncher.h"
#include "support/FakeProcessImage.h"
#include "support/FakeSoundPlayer.h"
#include "support/Fakes.h"
#include "support/LocalHttpServer.h"
#include "support/ManualWallClock.h"
#include "support/MediaFakes.h"
#include "support/SensorFakes.h"
#include "support/StatusFakes.h"
#include "support/SystemFakes.h"
#include "support/TestEnvironment.h"
#include "support/TestWebClient.h"
#include "support/ToolFakes.h"

#include <QPointer>
#include <QTemporaryDir>
#include <memory>
#include <utility>
#include <vector>

class MemoryAutostart final : public AutostartBackend {
public:
    AutostartStatus current = AutostartStatus::notRegistered;
    AutostartStatus status() override { return current; }
    bool registerItem(QString*) override
    {
        current = AutostartStatus::enabled;
        return true;
    }
    bool unregisterItem(QString*) override
    {
        current = AutostartStatus::notRegistered;
        return true;
    }
};

class FakeCompositor final : public Compositor {
public:
    bool on = false;
    bool running() override { return on; }
};

// Delivers the reduced-motion wish the test sets with setReducedMotion() to every follower.
class FakeDesktopPreferences final : public DesktopPreferences {
public:
    void followReducedMotion(QObject* context, std::function<void(bool)> apply) override
    {
        followers_.push_back({QPointer<QObject>(context), std::move(apply)});
    }
    void setReducedMotion(bool reduce)
    {
        for (auto& [context, apply] : followers_)
            if (context)
                apply(reduce);
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void(bool)>>> followers_;
};

struct FakePlatform {
    FakeScreens screens;
    FakePointer pointer;
    // Keyboard focus over a window system in memory.
    FakeKeyboard keyboard;
    FakeWindows windows;
    ManualScheduler clock;
    std::shared_ptr<FakeMicrophoneMuteSource> microphone = std::make_shared<FakeMicrophoneMuteSource>();
    std::shared_ptr<FakeDoNotDisturbSource> doNotDisturb = std::make_shared<FakeDoNotDisturbSource>();
    std::shared_ptr<AutostartBackend> autostart = std::make_shared<MemoryAutostart>();
    std::shared_ptr<FakeCameraSystem> cameras = std::make_shared<FakeCameraSystem>(); // no camera
    std::shared_ptr<ManualWallClock> wallClock = std::make_shared<ManualWallClock>();
    std::shared_ptr<ManualClock> steadyClock = std::make_shared<ManualClock>();
    std::shared_ptr<FixedRandom> random = std::make_shared<FixedRandom>();
    std::shared_ptr<FakeSoundPlayer> sound = std::make_shared<FakeSoundPlayer>();
    std::shared_ptr<FakeCalendarSource> calendar = std::make_shared<FakeCalendarSource>(); // empty
    // No controller, no sensors, no battery; tests fill these in.
    std::shared_ptr<FakeAppleSmc> smc = [] { auto s = std::make_shared<FakeAppleSmc>(); s->present = false; return s; }();
    std::shared_ptr<FakeSensorClient> temperatureSensors = std::make_shared<FakeSensorClient>();
    std::shared_ptr<FakeMachineIdentity> machineIdentity = std::make_shared<FakeMachineIdentity>();
    std::shared_ptr<FakePowerSupplies> powerSupplies = std::make_shared<FakePowerSupplies>();
    std::shared_ptr<FakeThermalState> thermalState = std::make_shared<FakeThermalState>();
    std::shared_ptr<FakeCompositor> compositor = std::make_shared<FakeCompositor>();
    std::shared_ptr<FakeDesktopPreferences> desktopPreferences = std::make_shared<FakeDesktopPreferences>();
    LocalHttpServer webServer;
    // The save health's lines for the user, kept here instead of standard error.
    QStringList saveNotices;
    std::shared_ptr<SaveHealth> saveHealth = std::make_shared<SaveHealth>([this](const QString& line) { saveNotices << line; });
    std::shared_ptr<UserDefaults> defaults = [this] {
        auto made = std::make_shared<UserDefaults>(QString());
        // The services the stores ask (the update service has no built-in address in a test build).
        for (const char* service : {"forecast", "geocoding", "stocks", "crypto", "currency", "github"})
            webServer.useFor(QString::fromLatin1(service), *made);
        return made;
    }();
    // A home, XDG folders and a temporary folder of this platform's own.
    QTemporaryDir root;
    Environment environment = TestEnvironment::rootedIn(root.path());
    QString dataFolder; // empty: the data folder of `environment`
    std::shared_ptr<FakeSystemCounters> systemCounters = std::make_shared<FakeSystemCounters>();
    // Records the programs the stores would start, and starts none.
    std::shared_ptr<FakeLauncher> launcher = std::make_shared<FakeLauncher>(environment);
    // A web client that starts no helper before a request.
    std::shared_ptr<WebClient> web = makeTestWebClient();
    // No player, no cover read, an empty clipboard, no shortcut started.
    std::shared_ptr<FakeMediaPlayers> mediaPlayers = std::make_shared<FakeMediaPlayers>();
    std::shared_ptr<FakeArtworkFetcher> artwork = std::make_shared<FakeArtworkFetcher>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeScriptRunner> scriptRunner = std::make_shared<FakeScriptRunner>();
    std::shared_ptr<FakeOutputVolumeSource> volume = std::make_shared<FakeOutputVolumeSource>();
    std::shared_ptr<FakeBacklight> backlight = std::make_shared<FakeBacklight>(); // none
    std::shared_ptr<FakeAudioInput> audioInput = std::make_shared<FakeAudioInput>();
    std::shared_ptr<FakeFileActions> fileActions = std::make_shared<FakeFileActions>();
    std::shared_ptr<FakeDesktopEntries> desktopEntries = std::make_shared<FakeDesktopEntries>();
    std::shared_ptr<FakeSystemSwitches> switches = std::make_shared<FakeSystemSwitches>();
    std::shared_ptr<FakeWindowMover> windowMover = std::make_shared<FakeWindowMover>();
    std::shared_ptr<FakeProcessImage> processImage = std::make_shared<FakeProcessImage>(); // no executable
    std::shared_ptr<FileSteps> files = std::make_shared<FileSteps>(environment.temporaryFolder());

    PlatformServices services()
    {
        PlatformServices s;
        s.environment = environment;
        s.launcher = launcher;
        s.screens = unowned(screens);
        s.pointer = unowned(pointer);
        s.keyboard = keyboard.focus;
        s.windows = unowned(windows);
        s.scheduler = unowned(clock);
        s.microphone = microphone;
        s.doNotDisturb = doNotDisturb;
        s.autostart = autostart;
        s.cameras = cameras;
        s.wallClock = wallClock;
        s.steadyClock = steadyClock;
        s.random = random;
        s.sound = sound;
        s.calendar = calendar;
        s.smc = std::make_shared<FakeAppleSmcSensors>(smc);
        s.temperatureSensors = temperatureSensors;
        s.machineIdentity = machineIdentity;
        s.powerSupplies = powerSupplies;
        s.thermalState = thermalState;
        s.compositor = compositor;
        s.desktopPreferences = desktopPreferences;
        s.saveHealth = saveHealth;
        s.defaults = defaults;
        s.dataFolder = dataFolder;
        s.systemCounters = systemCounters;
        s.web = web;
        s.mediaPlayers = mediaPlayers;
        s.artwork = artwork;
        s.clipboard = clipboard;
        s.scriptRunner = scriptRunner;
        s.volume = volume;
        s.backlight = backlight;
        s.audioInput = audioInput;
        s.fileActions = fileActions;
        s.desktopEntries = desktopEntries;
        s.switches = switches;
        s.windowMover = windowMover;
        s.processImage = processImage;
        s.files = files;
        return s;
    }

    template <typename T>
    static std::shared_ptr<T> unowned(T& object)
    {
        return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
    }
};
