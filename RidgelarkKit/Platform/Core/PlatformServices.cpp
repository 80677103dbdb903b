/*
 * Builds the set of desktop facilities the program runs on, in one pass from top to bottom. The
 * order matters where one facility is handed to another: the launcher, the sound-server
 * connection, the save health and the web client each have to exist before the lines that pass
 * them on. Objects that live as long as the process are wrapped without ownership, while the
 * others are held by shared pointers, so copies of the finished value refer to the same
 * facilities.
 */
#include "Platform/Core/PlatformServices.h"

#include "Platform/Media/ArtworkFetcher.h"
#include "Platform/Sound/AudioInput.h"
#include "Platform/System/Backlight.h"
#include "Platform/Calendar/CalendarSource.h"
#include "Platform/WindowSystem/Clipboard.h"
#include "Platform/WindowSystem/Compositor.h"
#include "Platform/Freedesktop/DesktopEntries.h"
#include "Platform/Freedesktop/DesktopPreferences.h"
#include "Platform/Files/FileActions.h"
#include "Platform/Files/FileSteps.h"
#include "Platform/Media/Camera.h"
#include "Platform/Freedesktop/DoNotDisturbSource.h"
#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Platform/Freedesktop/AutostartBackend.h"
#include "Platform/System/MachineIdentity.h"
#include "Platform/Media/MediaPlayers.h"
#include "Platform/Sound/MicrophoneMuteSource.h"
#include "Platform/Sound/OutputVolumeSource.h"
#include "Platform/Sound/SoundServer.h"
#include "Platform/WindowSystem/Pointer.h"
#include "Platform/System/PowerSupplies.h"
#include "Platform/Process/Launcher.h"
#include "Platform/Process/ProcessImage.h"
#include "Platform/Time/Scheduler.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Platform/Process/ScriptRunner.h"
#include "Platform/Sound/SoundPlayer.h"
#include "Platform/Time/WallClock.h"
#include "Platform/Time/MonotonicClock.h"
#include "Platform/Core/SecureRandom.h"
#include "Platform/System/AppleSmcSensors.h"
#include "Platform/System/TemperatureSensors.h"
#include "Platform/System/ThermalState.h"
#include "Platform/Files/SaveHealth.h"
#include "Platform/Files/UserDefaults.h"
#include "Platform/System/SystemCounters.h"
#include "Platform/Freedesktop/SystemSwitches.h"
#include "Platform/Web/WebClient.h"
#include "Platform/WindowSystem/WindowMover.h"

namespace {
// A shared pointer to an object that lives for the whole process and is not owned.
template <typename T>
std::shared_ptr<T> unowned(T& object)
{
    // The aliasing constructor with an empty owner: the pointer is set but there is no reference
    // count, so use_count() is 0 and dropping the last copy deletes nothing. For the same reason a
    // weak_ptr made from it is expired from the start, and code must test the pointer itself, not
    // the count.
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}
} // namespace

PlatformServices PlatformServices::system(const Environment& environment, bool readOnly)
{
    PlatformServices s;
    s.environment = environment;
    // Made early because the web client, script runner, file actions, desktop entries, switches
    // and process image below are all given this same launcher.
    s.launcher = Launcher::system(environment);
    s.readOnly = readOnly;
    s.screens = std::make_shared<QtScreenSource>();
    // A reference to an object that outlives this value, so it must not be deleted through the
    // pointer; the window list, both clocks and the random source are wrapped the same way.
    s.pointer = unowned(PointerSource::system());
    s.keyboard = KeyboardFocus::system();
    s.windows = unowned(WindowList::application());
    s.scheduler = Scheduler::timers();
    // One connection to the sound server for the mute flag, the volume and the microphone level.
    const QString soundSocket = SoundServerConnection::defaultSocket(
        environment.value(QStringLiteral("PULSE_SERVER")), environment.value(QStringLiteral("XDG_RUNTIME_DIR")));
    // Handed to the microphone, volume and audio input below; a second connection made for one of
    // them would break the sharing. This local pointer ends with the function, so afterwards only
    // what those facilities keep holds it.
    const auto soundServer = std::make_shared<SoundServerConnection>(QByteArray(), soundSocket);
    s.microphone = MicrophoneMuteSource::system(soundServer);
    s.volume = OutputVolumeSource::system(soundServer);
    s.doNotDisturb = DoNotDisturbSource::system();
    s.autostart = std::make_shared<XdgAutostartEntry>();
    s.cameras = CameraSystem::system();
    s.wallClock = unowned(WallClock::system());
    s.steadyClock = unowned(MonotonicClock::system());
    s.random = unowned(RandomSource::system());
    s.sound = SoundPlayer::system();
    s.calendar = CalendarSource::system();
    s.smc = AppleSmcSensors::sysfs();
    s.temperatureSensors = TemperatureSensorClient::hwmon();
    s.machineIdentity = MachineIdentitySource::files();
    s.powerSupplies = PowerSupplySource::sysfs();
    s.thermalState = ThermalStateSource::thermalZones();
    s.compositor = Compositor::system();
    s.desktopPreferences = DesktopPreferences::system();
    // Has to come before the preferences, which are given its bare address.
    s.saveHealth = std::make_shared<SaveHealth>();
    // The bare pointer does not keep the save health alive. Within this value it stays valid
    // because the save health is declared before the preferences, and members are destroyed in
    // reverse order; swapping the two fields would undo that.
    s.defaults = std::make_shared<UserDefaults>(UserDefaults::defaultFilePath(environment), nullptr,
                                                readOnly ? StoredFile::Access::readOnly : StoredFile::Access::readWrite,
                                                s.saveHealth.get());
    s.systemCounters = SystemCounters::system();
    s.mediaPlayers = MediaPlayers::system();
    WebClient::Options webOptions;
    webOptions.launcher = s.launcher;
    s.web = std::make_shared<WebClient>(std::move(webOptions));
    s.artwork = ArtworkFetcher::system(s.web);
    s.clipboard = Clipboard::system();
    s.scriptRunner = ScriptRunner::system(s.launcher);
    s.backlight = BacklightSource::sysfs();
    s.audioInput = AudioInput::system(soundServer);
    s.fileActions = FileActions::system(s.launcher);
    s.desktopEntries = DesktopEntries::system(environment.languages(), s.launcher);
    // Gets the socket's path, not the shared connection.
    s.switches = SystemSwitches::system(s.launcher, {}, soundSocket);
    s.windowMover = WindowMover::system();
    s.processImage = ProcessImage::system(s.launcher);
    s.files = std::make_shared<FileSteps>(environment.temporaryFolder());
    return s;
}
