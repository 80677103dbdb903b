#pragma once
#include "Notch/NotchPanel.h"
#include "Notch/NotchViewModel.h"
#include "Notch/StoreGraph.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class AppSettings;
class AppearanceSettings;
class GridStore;
class AutostartService;
class NotchContainerView;
class NotchContentView;
class PointerSource;
class ScheduledWork;
class Scheduler;
class ShelfStore;
class ThemeStore;
class TimerStore;
class TickCoordinator;
class WindowList;
struct NotchEnvironment;

// The text form of a rectangle in trace lines: "(x,y wxh)", each truncated toward zero.
QString rectString(const QRectF& rect);

// The hub of the shell: builds every store once, owns the panel and its view tree, and drives
// expansion, collapse, hover, pin, pages, frames and the heads-up display.
class NotchController : public QObject {
    Q_OBJECT
public:
    // Frames and heights, in points.
    static constexpr double kExpandedWidth = 536;
    static constexpr double kHUDExtraHeight = 36;       // below the collapsed notch while the HUD shows
    static constexpr double kSettingsScreenShare = 0.85; // of the visible height, at most…
    static constexpr double kSettingsMaxHeight = 540;
    static constexpr double kOnboardingHeight = 300;
    static constexpr double kGridChromeHeight = 80;     // header and insets around the grid
    static constexpr double kGridMinHeight = 170;
    static constexpr double kGridMaxHeight = 600;
    static constexpr double kGridScreenShare = 0.9;     // of the visible height
    // Timing, in seconds, and the hover margin in points.
    static constexpr double kHUDSeconds = 1.5;
    static constexpr double kHoverMargin = 6;
    static constexpr double kCollapseDelay = 0.12;
    static constexpr double kHoverPollInterval = 0.35;

    explicit NotchController(const PlatformServices& platform, QObject* parent = nullptr);
    ~NotchController() override;

    // Places the panel for the first time and orders it front.
    void show();
    // Turns on the detail lines (DebugFlags::kDetailsVariable) from here on: the panel's frame
    // coming to rest, and every change of the page shown, also through the header's controls.
    void setTracesDetails(bool on);
    // Places the panel on the chosen screen (at start, on screen and desktop changes).
    void reposition();
    std::optional<ScreenDescriptor> chooseScreen() const;

    // Expansion, hover, pin and pages.
    void setExpanded(bool expanded);
    // Opens the panel pinned: it stays open wherever the pointer is, until it is closed or unpinned
    // (the tray's entry, a second start of the program, a swipe down, files dropped, the settings).
    void openPinned();
    // CPU and memory history is sampled while the panel is expanded, and also while it is
    // collapsed when any page holds a usage-graph tile.
    void updateHistorySampling();
    void handleEnter();
    void handleExit();
    void evaluateHover();
    bool isCursorOverOurUI(double margin) const;
    void startHoverWatch();
    void updateHoverPoll();
    void stopHoverWatch();
    void tapTogglePin();
    void filesDropped();
    void setPage(int page);
    void clampCurrentPage();
    void openSettings();
    void requestClose();

    // Frames and the heads-up display.
    QRectF frame(bool expanded, const ScreenDescriptor& screen) const;
    double expandedHeight(const ScreenDescriptor& screen) const;
    void resizeIfExpanded();
    void triggerHUD(const HUDType& type);

    NotchViewModel* viewModel() const { return stores_.viewModel.get(); }
    AppearanceSettings* appearance() const { return stores_.appearance.get(); }
    ThemeStore* theme() const { return stores_.theme.get(); }
    GridStore* grid() const { return stores_.grid.get(); }
    TickCoordinator* ticker() const { return stores_.ticker.get(); }
    SystemHistoryStore* systemHistory() const { return stores_.systemHistory.get(); }
    ShelfStore* shelf() const { return stores_.shelf.get(); }
    AutostartService* autostart() const { return stores_.autostart.get(); }
    UpdateService* updateService() const { return stores_.update.get(); }
    AppSettings* appSettings() const { return stores_.appSettings.get(); }
    TimerStore* timer() const { return stores_.timer.get(); }
    NotchPanel* panel() const { return panel_.get(); }
    NotchContainerView* container() const { return container_; }
    NotchContentView* contentView() const { return contentView_; }
    const std::optional<ScreenDescriptor>& currentScreen() const { return currentScreen_; }
    bool hasPendingCollapse() const { return collapseWork_ != nullptr; }
    bool isHoverWatchRunning() const { return hoverPoll_ != nullptr; }
    NotchEnvironment environment() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wireCallbacks();
    void subscribe();
    void hudTypeChanged();
    // Runs `work` in a later turn of the main loop, if the controller still exists.
    void later(std::function<void()> work);
    void setPanelFrame(const QRectF& frame, PanelMotion motion);
    // Hands the panel's shown and asked-for frames to the window's shape and the body.
    void followPanel();
    // Expanding, collapsing and resizing the open panel: one spring for the body and the content.
    static inline const PanelMotion kExpandMotion = PanelMotion::spring(0.34, 0.85);
    // Expanded, not pinned, no tile dragged, no dialog of the panel shown and the pointer away
    // from our windows.
    bool shouldCollapse() const;
    // Whether a dialog of the panel (the launcher's chooser, a form of a tile) is shown.
    bool dialogShown() const;
    // The screen as the panel is placed on it: its frame ends at the work area's top while the
    // desktop keeps a bar there.
    ScreenDescriptor placementScreen(const ScreenDescriptor& screen) const;
    void followWindowManager(QPoint offset);

    StoreGraph stores_;
    const PlatformServices& platform_ = stores_.platform;

    std::unique_ptr<ScheduledWork> hudWorkItem_;
    std::unique_ptr<NotchPanel> panel_;
    NotchContainerView* container_ = nullptr; // owned by the panel
    NotchContentView* contentView_ = nullptr;      // owned by the container
    std::optional<ScreenDescriptor> currentScreen_;
    std::unique_ptr<ScheduledWork> collapseWork_;
    std::unique_ptr<ScheduledWork> expandWork_;
    bool hoverMonitorInstalled_ = false;
    bool hoverEvaluationQueued_ = false;
    // The pointer left the panel since its last entry: a move over the closed notch is one.
    bool leftSinceEntry_ = false;
    std::unique_ptr<ScheduledWork> hoverPoll_;
    // The window manager moved the panel down from the top of the screen once: it keeps a bar
    // there.
    bool displacedByWindowManager_ = false;
    // The panel hangs from the work area's top (the window manager moved it, or holds a bar of
    // its own above every window); settled on every placement.
    bool belowTopBar_ = false;
    bool tracesDetails_ = false;
};
