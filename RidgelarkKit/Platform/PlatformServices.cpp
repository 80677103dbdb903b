/*
 * Builds the set of desktop facilities the program uses, choosing the real implementation for
 * each. Most are created here and shared by the returned value; a few are process-wide objects
 * that are only pointed to. Order matters where one facility is built from another: the sound
 * server connection comes before its three users, and the web client before the artwork fetcher.
 */
#include "Platform/PlatformServices.h"

#include "Platform/ArtworkFetcher.h"
#include "Platform/AudioInput.h"
#include "Platform/Backlight.h"
#include "Platform/CalendarSource.h"
#include "Platform/Clipboard.h"
#include "Platform/Compositor.h"
#include "Platform/DesktopEntries.h"
#include "Platform/DesktopPreferences.h"
#include "Platform/FileActions.h"
#include "Platform/FileSteps.h"
#include "Platform/Camera.h"
#include "Platform/DoNotDisturbSource.h"
#include "Platform/AutostartBackend.h"
#include "Platform/MachineIdentity.h"
#include "Platform/MediaPlayers.h"
#include "Platform/MicrophoneMuteSource.h"
#include "Platform/OutputVolumeSource.h"
#include "Platform/SoundServer.h"
#include "Platform/Pointer.h"
#include "Platform/PowerSupplies.h"
#include "Platform/ProcessImage.h"
#include "Platform/Scheduler.h"
#include "Platform/ScreenDescriptor.h"
#include "Platform/ScriptRunner.h"
#include "Platform/SoundPlayer.h"
#include "Platform/WallClock.h"
#include "Platform/MonotonicClock.h"
#include "Platform/SecureRandom.h"
#include "Platform/AppleSmcSensors.h"
#include "Platform/TemperatureSensors.h"
#include "Platform/ThermalState.h"
#include "Platform/UserDefaults.h"
#include "Platform/SystemCounters.h"
#include "Platform/SystemSwitches.h"
#include "Platform/WebClient.h"
#include "Platform/WindowMover.h"

namespace {
// A shared pointer to an object that lives for the whole process and is not owned.
template <typename T>
std::shared_ptr<T> unowned(T& object)
{
    // The aliasing constructor with an empty owner gives a pointer that has no reference count and
    // never deletes. The object must therefore outlive every copy, and use_count() is 0 although
    // the pointer is not null.
    return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
}
} // namespace

PlatformServices PlatformServices::system(const Environment& environment, bool readOnly)
{
    PlatformServices s;
    s.environment = environment;
    // The flag is passed on to whoever receives the value; within this function it only decides
    // how the defaults file is opened.
    s.readOnly = readOnly;
    s.screens = std::make_shared<QtScreenSource>();
    s.pointer = unowned(PointerSource::system());
    s.windows = unowned(WindowList::application());
    s.scheduler = Scheduler::timers();
    // One connection to the sound server for the mute flag, the volume and the microphone level.
    const auto soundServer = std::make_shared<SoundServerConnection>(
        QByteArray(), SoundServerConnection::defaultSocket(environment.value(QStringLiteral("PULSE_SERVER")),
                                                           environment.value(QStringLiteral("XDG_RUNTIME_DIR"))));
    // The source keeps its own reference to the connection, which therefore lives on after the
    // local pointer goes out of scope.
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
    // The file path comes from the environment passed in, so a caller with another environment
    // gets other settings. With readOnly set, the store is opened with read-only access.
    s.defaults = std::make_shared<UserDefaults>(
        UserDefaults::defaultFilePath(environment), nullptr,
        readOnly ? StoredFile::Access::readOnly : StoredFile::Access::readWrite);
    s.systemCounters = SystemCounters::system();
    s.mediaPlayers = MediaPlayers::system();
    s.web = std::make_shared<WebClient>();
    // Shares the client made just above, so s.web must be set first.
    s.artwork = ArtworkFetcher::system(s.web);
    s.clipboard = Clipboard::system();
    s.scriptRunner = ScriptRunner::system();
    s.backlight = BacklightSource::sysfs();
    // The third user of the one sound server connection; passing a different one here would open a
    // second.
    s.audioInput = AudioInput::system(soundServer);
    s.fileActions = FileActions::system();
    s.desktopEntries = DesktopEntries::system(environment.languages());
    s.switches = SystemSwitches::system();
    s.windowMover = WindowMover::system();
    s.processImage = ProcessImage::system();
    // The temporary folder, like the languages above, is taken from the given environment rather
    // than from the process.
    s.files = std::make_shared<FileSteps>(environment.temporaryFolder());
    return s;
}
