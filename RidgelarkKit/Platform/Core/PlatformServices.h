#pragma once
// Every facility of the desktop the program reaches, as one value. The program builds it once with
// system(); tests build it from fakes. The composition root (StoreGraph) and the notch controller
// receive it and hand each store the facilities it uses; nothing else reaches the desktop.
#include "Platform/Process/Environment.h"

#include <QString>
#include <memory>

class CalendarSource;
class ArtworkFetcher;
class Clipboard;
class AudioInput;
class BacklightSource;
class Compositor;
class DesktopEntries;
class DesktopPreferences;
class FileActions;
class FileSteps;
class KeyboardFocus;
class Launcher;
class CameraSystem;
class DoNotDisturbSource;
class AutostartBackend;
class MediaPlayers;
class MachineIdentitySource;
class MicrophoneMuteSource;
class OutputVolumeSource;
class PointerSource;
class PowerSupplySource;
class ProcessImage;
class Scheduler;
class SaveHealth;
class ScreenSource;
class ScriptRunner;
class SoundPlayer;
class WallClock;
class MonotonicClock;
class RandomSource;
class WebClient;
class AppleSmcSensors;
class TemperatureSensorClient;
class ThermalStateSource;
class SystemCounters;
class SystemSwitches;
class UserDefaults;
class WindowList;
class WindowMover;

struct PlatformServices {
    // The environment the program started with (home, XDG folders, temporary folder, languages).
    // Only the real program reads the process's variables; the facilities get what they need from here.
    Environment environment;
    // Starts every other program (scripts, applications, the web helper, tools, the relaunch) with
    // the session's variables, built from `environment`.
    std::shared_ptr<Launcher> launcher;
    std::shared_ptr<ScreenSource> screens;
    std::shared_ptr<PointerSource> pointer;
    // Keyboard focus for the panel's controls: who holds the keyboard and where it goes back to.
    std::shared_ptr<KeyboardFocus> keyboard;
    std::shared_ptr<WindowList> windows;
    std::shared_ptr<Scheduler> scheduler;
    std::shared_ptr<MicrophoneMuteSource> microphone;
    std::shared_ptr<DoNotDisturbSource> doNotDisturb;
    std::shared_ptr<AutostartBackend> autostart;
    std::shared_ptr<CameraSystem> cameras;
    // The wall clock and its alarms (kitchen timer, countdown, stopwatch, pomodoro).
    std::shared_ptr<WallClock> wallClock;
    // A clock that only moves forward, for ages and animation phases.
    std::shared_ptr<const MonotonicClock> steadyClock;
    // The secure random source (dice, passwords).
    std::shared_ptr<RandomSource> random;
    // The sound theme's event sounds.
    std::shared_ptr<SoundPlayer> sound;
    // The desktop's calendars and task lists (events, to-dos); connects on the first request.
    std::shared_ptr<CalendarSource> calendar;
    // Temperatures and batteries: the system management controller (applesmc), the hwmon sensors,
    // the machine's identity, the power supplies and the thermal zones. None reads anything until used.
    std::shared_ptr<AppleSmcSensors> smc;
    std::shared_ptr<TemperatureSensorClient> temperatureSensors;
    std::shared_ptr<MachineIdentitySource> machineIdentity;
    std::shared_ptr<PowerSupplySource> powerSupplies;
    std::shared_ptr<ThermalStateSource> thermalState;
    std::shared_ptr<Compositor> compositor;
    std::shared_ptr<DesktopPreferences> desktopPreferences;
    // Whether the program's files can be written: the preferences and every store's file report
    // each write to it (null: nobody hears).
    std::shared_ptr<SaveHealth> saveHealth;
    // The program's preferences (defaults.json in the configuration folder).
    std::shared_ptr<UserDefaults> defaults;
    // The folder the stores keep their files in; empty means the user's data folder (AppPaths).
    QString dataFolder;
    // True: the stores read the user's preferences and files and change none of them, not even
    // the leftovers of an interrupted save (the render mode).
    bool readOnly = false;
    std::shared_ptr<SystemCounters> systemCounters;
    // The client for public web services (weather, markets, updates, covers); its helper process
    // starts with the first request.
    std::shared_ptr<WebClient> web;
    // The media players on the session bus, and the reader of their covers.
    std::shared_ptr<MediaPlayers> mediaPlayers;
    std::shared_ptr<ArtworkFetcher> artwork;
    // The clipboard, and the starter of the user's shortcut scripts.
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<ScriptRunner> scriptRunner;
    // The output volume (on the same sound-server connection as the microphone's mute flag), the
    // display's backlight and the microphone's samples.
    std::shared_ptr<OutputVolumeSource> volume;
    std::shared_ptr<BacklightSource> backlight;
    std::shared_ptr<AudioInput> audioInput;
    // The shelf's file actions, application entries, the system toggles' switches and other
    // programs' windows for the snapper. None connects to anything until used.
    std::shared_ptr<FileActions> fileActions;
    std::shared_ptr<DesktopEntries> desktopEntries;
    std::shared_ptr<SystemSwitches> switches;
    std::shared_ptr<WindowMover> windowMover;
    // The running program's executable and the relaunch after an update.
    std::shared_ptr<ProcessImage> processImage;
    // Atomic renames, the exchange of two folders and private scratch folders (the update).
    std::shared_ptr<FileSteps> files;

    // The Linux implementations. Building them connects to nothing yet; each connects when the
    // store that uses it starts. Only the preferences file is read at once. Build it once per
    // process: two values would keep two stores of the same preferences file.
    // `environment` is the process's (Environment::process(), read once where the program starts);
    // `readOnly` opens the preferences for reading only (see the field of that name).
    static PlatformServices system(const Environment& environment, bool readOnly = false);
};
