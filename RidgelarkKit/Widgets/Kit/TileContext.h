#pragma once
// What a tile view may reach, handed to every view a WidgetDefinition builds: the stores tiles of
// many kinds share, and one context per facility holding that facility's stores. A tile includes
// this header and only its own facility's context header, so a store joining one facility
// recompiles that facility's tiles alone.
// The pointers are not owned; the notch controller (or the render harness) owns the stores and the
// facility contexts and keeps them alive for the life of the process. A pointer is null where its
// owner has none; a null facility reads as a facility without stores (see orNone).

class AppearanceSettings;
class TileInteraction;
class UserDefaults;
class ThemeStore;
class GridStore;
class TickCoordinator;
class AppSettings;
class AutostartService;
class WallClock;
class MonotonicClock;
class RandomSource;
class Clipboard;
class SoundPlayer;
class Scheduler;
class PointerSource;
class KeyboardFocus;
class ScreenSource;

struct TimeContext;
struct CalendarContext;
struct SystemContext;
struct DesktopContext;
struct MediaContext;
struct OnlineContext;
struct NotesContext;
struct WellnessContext;

struct TileContext {
    // The preferences store, for tiles that keep a preference of their own.
    UserDefaults* defaults = nullptr;
    TileInteraction* interaction = nullptr;
    ThemeStore* themeStore = nullptr;
    GridStore* gridStore = nullptr;
    TickCoordinator* tickCoordinator = nullptr;
    AppSettings* appSettings = nullptr;
    AutostartService* autostartService = nullptr;
    // The wall clock (its present and its time zone) and the event sounds, for tiles that keep
    // time or ring on their own. Tiles that show or keep time need the clock.
    WallClock* clock = nullptr;
    // A clock that only moves forward, for animation phases.
    const MonotonicClock* steadyClock = nullptr;
    // The secure random source, for tiles that draw (dice).
    RandomSource* random = nullptr;
    // The desktop's clipboard, for tiles that copy (a password, marked secret).
    Clipboard* clipboard = nullptr;
    SoundPlayer* soundPlayer = nullptr;
    // Delayed and repeating work (the tiles' own pauses and ticks).
    Scheduler* scheduler = nullptr;
    // Where the pointer is, for a view that follows it where no event says (a menu closing, a
    // drag leaving), and the screens a popover is kept on.
    PointerSource* pointer = nullptr;
    const ScreenSource* screens = nullptr;
    // Keyboard focus, for a view whose fields, popovers or settings side take the keyboard.
    KeyboardFocus* keyboard = nullptr;
    // The accessibility wishes and the compositor's state the views draw by (null: the defaults).
    const AppearanceSettings* appearance = nullptr;

    // The facilities' stores; each header Widgets/<Facility>/<Facility>Context.h declares its context.
    const TimeContext* time = nullptr;
    const CalendarContext* calendar = nullptr;
    const SystemContext* system = nullptr;
    const DesktopContext* desktop = nullptr;
    const MediaContext* media = nullptr;
    const OnlineContext* online = nullptr;
    const NotesContext* notes = nullptr;
    const WellnessContext* wellness = nullptr;
};

// A facility's context, or one without stores where the owner has none.
template <class Facility>
const Facility& orNone(const Facility* facility)
{
    static const Facility none{};
    return facility ? *facility : none;
}
