#include "Notch/NotchController.h"

#include "Widgets/Grid/GridMetrics.h"

#include "Notch/NotchContainerView.h"
#include "Notch/NotchContentView.h"
#include "Notch/NotchPanel.h"
#include "Theme/AppearanceSettings.h"
#include "Platform/Freedesktop/DesktopPreferences.h"
#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Platform/Core/Log.h"
#include "Platform/WindowSystem/Pointer.h"
#include "Platform/Time/Scheduler.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Platform/WindowSystem/X11.h"
#include "Services/Core/AppPaths.h"
#include "Services/Core/AppSettings.h"
#include "Services/Core/AutostartService.h"
#include "Services/Desktop/ShelfStore.h"
#include "Services/System/SystemBrightnessMonitor.h"
#include "Services/System/SystemHistoryStore.h"
#include "Services/System/SystemVolumeMonitor.h"
#include "Services/Core/UpdateService.h"
#include "Theme/ThemeStore.h"
#include "Notch/NotchEnvironment.h"
#include "Widgets/Grid/GridStore.h"
#include "Widgets/Kit/TickCoordinator.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString truncated(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    const double t = std::trunc(v);
    if (t >= 9.2e18 || t <= -9.2e18)
        return QString::number(t, 'f', 0);
    return QString::number(static_cast<long long>(t));
}

// Whether `rect` grown by `margin` on every side holds `p`; the right and top edges are outside.
bool grownContains(const QRectF& rect, double margin, const QPointF& p)
{
    const QRectF r = rect.adjusted(-margin, -margin, margin, margin);
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

} // namespace

QString rectString(const QRectF& rect)
{
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(truncated(rect.x()), truncated(rect.y()), truncated(rect.width()), truncated(rect.height()));
}

NotchController::NotchController(const PlatformServices& platform, QObject* parent)
    : QObject(parent), stores_(platform)
{
    // The desktop's wish for reduced motion, followed for the controller's life; the views built
    // below read it from the same appearance settings.
    platform_.desktopPreferences->followReducedMotion(
        this, [appearance = stores_.appearance.get()](bool reduce) { appearance->setReduceMotion(reduce); });
    panel_ = std::make_unique<NotchPanel>(stores_.appearance.get(), platform_.screens->hasDisplay());
    container_ = new NotchContainerView();
    contentView_ = new NotchContentView(environment(), container_);
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contentView_);
    panel_->setContentView(container_);
    // The window's shape and the body follow every step of the panel's moves.
    connect(panel_.get(), &NotchPanel::shownChanged, this, [this] { followPanel(); });
    contentView_->setTransitionsEnabled(platform_.screens->hasDisplay());
    followPanel();

    wireCallbacks();
    connect(panel_.get(), &NotchPanel::displaced, this, &NotchController::followWindowManager);

    platform_.screens->followChanges(this, [this] { later([this] { reposition(); }); });
    // Switching desktops re-places the panel as well.
    X11::watchDesktopSwitches(this, [this] { reposition(); });

    subscribe();

    // Ends a tile drag that the grid did not end, wherever the button is released.
    qApp->installEventFilter(this);
}

NotchController::~NotchController()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

NotchEnvironment NotchController::environment() const
{
    return stores_.environment();
}

void NotchController::wireCallbacks()
{
    connect(container_, &NotchContainerView::entered, this, [this] { handleEnter(); });
    connect(container_, &NotchContainerView::exited, this, [this] { handleExit(); });
    connect(container_, &NotchContainerView::swipedLeft, this, [this] {
        if (!stores_.viewModel->optionsOpen())
            setPage(stores_.viewModel->currentPage() + 1);
    });
    connect(container_, &NotchContainerView::swipedRight, this, [this] {
        if (!stores_.viewModel->optionsOpen())
            setPage(stores_.viewModel->currentPage() - 1);
    });
    connect(container_, &NotchContainerView::swipedDown, this, [this] {
        if (stores_.viewModel->optionsOpen())
            return;
        openPinned();
    });
    connect(container_, &NotchContainerView::swipedUp, this, [this] {
        if (stores_.viewModel->optionsOpen())
            return;
        stores_.viewModel->setPinned(false);
        setExpanded(false);
    });
    connect(contentView_, &NotchContentView::openSettingsRequested, this, [this] { openSettings(); });
    connect(contentView_, &NotchContentView::togglePinRequested, this, [this] { tapTogglePin(); });
    connect(contentView_, &NotchContentView::filesDropped, this, [this] { filesDropped(); });
    connect(contentView_, &NotchContentView::closeRequested, this, [this] { requestClose(); });
}

void NotchController::subscribe()
{
    connect(stores_.grid.get(), &GridStore::layoutChanged, this, [this] {
        later([this] {
            clampCurrentPage();
            resizeIfExpanded();
        });
    });
    connect(stores_.grid.get(), &GridStore::layoutChanged, this, [this] { updateHistorySampling(); });
    updateHistorySampling();
    auto resizeLater = [this] { later([this] { resizeIfExpanded(); }); };
    connect(stores_.viewModel.get(), &NotchViewModel::currentPageChanged, this, [this, resizeLater] {
        if (tracesDetails_) {
            const int count = std::max(stores_.grid->layout().pageCount, 1);
            trace(QStringLiteral("Page shown %1/%2").arg(stores_.viewModel->currentPage()).arg(count - 1));
        }
        resizeLater();
    });
    stores_.ticker->setInterval(tickInterval(stores_.appSettings->refreshRate()));
    connect(stores_.appSettings.get(), &AppSettings::refreshRateChanged, this, [this] {
        later([this] { stores_.ticker->setInterval(tickInterval(stores_.appSettings->refreshRate())); });
    });
    connect(stores_.viewModel.get(), &NotchViewModel::showSettingsChanged, this, resizeLater);
    connect(stores_.viewModel.get(), &NotchViewModel::isPinnedChanged, this, [this] { updateHoverPoll(); });
    connect(stores_.viewModel.get(), &NotchViewModel::hudTypeChanged, this, [this] { later([this] { hudTypeChanged(); }); });
    connect(stores_.viewModel.get(), &NotchViewModel::onboardingCompletedChanged, this, resizeLater);
    // Volume and brightness changes made after this point raise the heads-up display (it shows
    // only while collapsed). The values held now were there before: they raise nothing, and
    // neither does the volume found when the sound server is reached.
    connect(stores_.volumeMonitor.get(), &SystemVolumeMonitor::volumeChanged, this, [this] {
        if (!stores_.volumeMonitor->isInitialReading())
            triggerHUD(HUDType::volume(stores_.volumeMonitor->volume()));
    });
    connect(stores_.brightnessMonitor.get(), &SystemBrightnessMonitor::brightnessChanged, this,
            [this] { triggerHUD(HUDType::brightness(stores_.brightnessMonitor->brightness())); });
}

void NotchController::later(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

bool NotchController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // Seen once per release at the receiving window (a top-level widget in tests that send
        // the event to it directly); a second look finds the drag already cleared.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            (watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()))) {
            later([this] {
                if (stores_.viewModel->isDragging()) {
                    stores_.viewModel->setDragging(false);
                    evaluateHover();
                }
            });
        }
        break;
    case QEvent::MouseMove:
    case QEvent::DragMove:
        if (hoverMonitorInstalled_ && !hoverEvaluationQueued_) {
            hoverEvaluationQueued_ = true;
            later([this] {
                hoverEvaluationQueued_ = false;
                evaluateHover();
            });
        } else if (!hoverMonitorInstalled_ && leftSinceEntry_ && !expandWork_ && !hoverEvaluationQueued_ &&
                   event->type() == QEvent::MouseMove) {
            // While closed, a pointer moving over the notch after a Leave is an entry, whatever
            // came before: the compositor may take the pointer off the window and give it back at
            // one place, and the Enter is then lost with the Leave. (A pointer that never left,
            // as after a tap that closed the panel, opens nothing by moving.)
            hoverEvaluationQueued_ = true;
            later([this] {
                hoverEvaluationQueued_ = false;
                if (!stores_.viewModel->isExpanded() && !expandWork_ && isCursorOverOurUI(kHoverMargin))
                    handleEnter();
            });
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// --- placement ---------------------------------------------------------------------------------

void NotchController::show()
{
    reposition();
    panel_->orderFront();
    if (currentScreen_ && !stores_.viewModel->isExpanded())
        contentView_->prepareFirstOpening(panel_->windowSizeOf(frame(true, *currentScreen_)));
    // The automatic update check, when due, starts on a later turn of the event loop, and so does
    // the tidying after an update an earlier run did not finish.
    stores_.update->autoCheckIfNeeded();
    QMetaObject::invokeMethod(stores_.update.get(), &UpdateService::tidyAfterEarlierRuns, Qt::QueuedConnection);
    const int widgets = static_cast<int>(stores_.grid->layout().instances.size());
    trace(QStringLiteral("Notch panel ordered front (theme=%1, widgets=%2, pages=%3)")
              .arg(stores_.theme->current().id)
              .arg(widgets)
              .arg(std::max(stores_.grid->layout().pageCount, 1)));
}

void NotchController::setTracesDetails(bool on)
{
    tracesDetails_ = on;
    panel_->setTracesSettling(on);
}

std::optional<ScreenDescriptor> NotchController::chooseScreen() const
{
    const auto all = platform_.screens->screens();
    for (const auto& s : all)
        if (s.safeAreaTopInset > 0)
            return s;
    if (auto main = platform_.screens->mainScreen())
        return main;
    if (!all.empty())
        return all.front();
    return std::nullopt;
}

void NotchController::reposition()
{
    const auto screen = chooseScreen();
    if (!screen) {
        trace(QStringLiteral("No screen available — skipping placement"));
        return;
    }
    belowTopBar_ = displacedByWindowManager_ || X11::topBarHeldByWindowManager();
    currentScreen_ = placementScreen(*screen);
    stores_.viewModel->setGeometry(NotchGeometry(&*screen));
    // A window the compositor places stays where it was put with its top-left corner: the open
    // panel's width, held throughout, keeps the notch at the same place on screen.
    if (!platform_.screens->placesWindows())
        panel_->keepWidthOf(frame(true, *currentScreen_));
    const QRectF f = frame(stores_.viewModel->isExpanded(), *currentScreen_);
    // A screen that got smaller may leave the window kept from a larger frame reaching off it.
    panel_->keepWindowWithin(currentScreen_->frame);
    setPanelFrame(f, PanelMotion::none());
    const NotchGeometry& g = stores_.viewModel->geometry();
    trace(QStringLiteral("Repositioned on \"%1\": hasNotch=%2 collapsed=%3x%4 frame=%5")
              .arg(screen->name, g.hasNotch ? QStringLiteral("true") : QStringLiteral("false"),
                   truncated(g.collapsedWidth), truncated(g.collapsedHeight), rectString(f)));
}

ScreenDescriptor NotchController::placementScreen(const ScreenDescriptor& screen) const
{
    if (!belowTopBar_)
        return screen;
    // The desktop keeps a bar above every window at the top of this screen: the panel hangs from
    // the top of the work area instead, which is where it can be seen and reached.
    ScreenDescriptor s = screen;
    const double visibleTop = screen.visibleFrame.y() + screen.visibleFrame.height();
    const double frameTop = screen.frame.y() + screen.frame.height();
    if (visibleTop < frameTop)
        s.frame.setHeight(visibleTop - screen.frame.y());
    return s;
}

void NotchController::followWindowManager(QPoint offset)
{
    // A window manager that moved the panel down from the top of the screen keeps its own bar
    // there; from now on the panel is placed below it. Once is enough: later moves are ours.
    if (displacedByWindowManager_ || offset.y() <= 0)
        return;
    displacedByWindowManager_ = true;
    later([this] { reposition(); });
}

void NotchController::setPanelFrame(const QRectF& f, PanelMotion motion)
{
    panel_->setFrameGlobal(f, motion);
}

void NotchController::followPanel()
{
    // The content takes the step first: a shape that grows has the band it reveals painted with
    // the step's content before it takes it.
    contentView_->setBody(panel_->shownRect(), panel_->targetRect(), panel_->spanRect());
    container_->setShownRect(panel_->shownRect());
}

// --- frames ------------------------------------------------------------------------------------

QRectF NotchController::frame(bool expanded, const ScreenDescriptor& screen) const
{
    const NotchGeometry& g = stores_.viewModel->geometry();
    const QRectF& s = screen.frame;
    double width = 0;
    double height = 0;
    if (expanded) {
        width = std::max(g.collapsedWidth, kExpandedWidth);
        height = expandedHeight(screen);
    } else {
        width = g.collapsedWidth;
        height = g.collapsedHeight + (stores_.viewModel->hudType() ? kHUDExtraHeight : 0.0);
    }
    const double maxY = s.y() + s.height();
    return QRectF(s.center().x() - width / 2, maxY - height, width, height);
}

double NotchController::expandedHeight(const ScreenDescriptor& screen) const
{
    const double visible = screen.visibleFrame.height();
    if (stores_.viewModel->showSettings())
        return std::min(kSettingsScreenShare * visible, kSettingsMaxHeight);
    if (!stores_.viewModel->onboardingCompleted())
        return kOnboardingHeight;
    const int rows = stores_.grid->displayRows(stores_.viewModel->currentPage());
    const double content =
        GridMetrics::gridHeight(rows) + stores_.viewModel->geometry().collapsedHeight + kGridChromeHeight;
    return std::min(std::max(content, kGridMinHeight), std::min(kGridMaxHeight, kGridScreenShare * visible));
}

void NotchController::resizeIfExpanded()
{
    if (!stores_.viewModel->isExpanded() || !currentScreen_)
        return;
    const QRectF f = frame(true, *currentScreen_);
    if (f != panel_->frameGlobal())
        setPanelFrame(f, kExpandMotion);
}

void NotchController::hudTypeChanged()
{
    if (stores_.viewModel->isExpanded()) {
        resizeIfExpanded();
        return;
    }
    if (!currentScreen_)
        return;
    const QRectF f = frame(false, *currentScreen_);
    // The room for the display opens with the display's spring and closes as it fades.
    if (f != panel_->frameGlobal())
        setPanelFrame(f, stores_.viewModel->hudType() ? PanelMotion::spring(0.25, 0.8) : PanelMotion::easeOut(0.2));
}

void NotchController::triggerHUD(const HUDType& type)
{
    if (stores_.viewModel->isExpanded())
        return;
    hudWorkItem_.reset();
    stores_.viewModel->setHudType(type);
    hudWorkItem_ = platform_.scheduler->after(kHUDSeconds, [this] {
        auto done = std::move(hudWorkItem_);
        stores_.viewModel->setHudType(std::nullopt);
    });
}

// --- expansion and hover -----------------------------------------------------------------------

void NotchController::setExpanded(bool expanded)
{
    expandWork_.reset();
    if (expanded == stores_.viewModel->isExpanded())
        return;
    std::optional<ScreenDescriptor> screen = currentScreen_;
    if (!screen)
        if (const auto chosen = chooseScreen())
            screen = placementScreen(*chosen);
    if (!screen) {
        stores_.viewModel->setExpanded(expanded);
        followPanel(); // nothing moves: the content shows at once
        return;
    }
    currentScreen_ = screen;
    // The clock runs before the content is built: its tiles take their first state (and the
    // picture that comes in with the body) from the current time, not the last collapse's.
    if (expanded) {
        stores_.ticker->setActive(true);
        platform_.keyboard->noteForeignWindow();
    }
    stores_.viewModel->setExpanded(expanded);
    if (expanded) {
        startHoverWatch();
    } else {
        stopHoverWatch();
        collapseWork_.reset();
        stores_.ticker->setActive(false);
        // The closed panel takes no typing: the keys go back where they went before it opened.
        platform_.keyboard->giveBack();
    }
    updateHistorySampling();
    const QRectF f = frame(expanded, *screen);
    setPanelFrame(f, kExpandMotion);
    // Opened from the tray menu, the panel may lie under a bar clicked since: it grows on top.
    if (expanded)
        panel_->raiseAboveOthers();
    trace(QStringLiteral("%1 frame=%2").arg(expanded ? QStringLiteral("EXPANDED") : QStringLiteral("COLLAPSED"), rectString(f)));
}

void NotchController::updateHistorySampling()
{
    const auto& instances = stores_.grid->layout().instances;
    const bool graphPlaced = std::any_of(instances.begin(), instances.end(), [](const WidgetInstance& i) {
        return i.kind == QLatin1String("usagegraph");
    });
    stores_.systemHistory->setActive(graphPlaced || stores_.viewModel->isExpanded());
}

void NotchController::handleEnter()
{
    leftSinceEntry_ = false;
    collapseWork_.reset();
    if (stores_.viewModel->isExpanded())
        return;
    // Under XWayland the server re-reports the pointer's last place when the panel changes size
    // under it, long after the pointer went on to a Wayland window: that is no hover.
    if (platform_.pointer->awayFromOurWindows())
        return;
    expandWork_.reset();
    if (stores_.appSettings->effectiveHoverDelay() > 0) {
        expandWork_ = platform_.scheduler->after(stores_.appSettings->hoverDelayMilliseconds() / 1000.0, [this] {
            auto done = std::move(expandWork_);
            if (!stores_.viewModel->isExpanded() && isCursorOverOurUI(kHoverMargin))
                setExpanded(true);
        });
    } else {
        setExpanded(true);
    }
}

void NotchController::handleExit()
{
    // A Leave while the pointer is still over the closed notch (taken off the window and given
    // back at one place) keeps the opening it started.
    leftSinceEntry_ = true;
    if (stores_.viewModel->isExpanded() || !isCursorOverOurUI(0))
        expandWork_.reset();
    evaluateHover();
}

bool NotchController::shouldCollapse() const
{
    const NotchViewModel& vm = *stores_.viewModel;
    return vm.isExpanded() && !vm.isPinned() && !vm.isDragging() && !dialogShown() && !isCursorOverOurUI(kHoverMargin);
}

bool NotchController::dialogShown() const
{
    // A dialog stands over the panel and reaches below it, where the pointer goes to use it: the
    // panel stays open under it, so its close never hands the dialog's keyboard to another
    // program. Once the dialog is gone, the poll finds the pointer where it is and the panel
    // closes as after a menu.
    const std::vector<AppWindowInfo> windows = platform_.windows->windows();
    return std::any_of(windows.begin(), windows.end(),
                       [this](const AppWindowInfo& w) { return w.visible && w.dialogOf == panel_.get(); });
}

void NotchController::evaluateHover()
{
    if (stores_.viewModel->isDragging() && !platform_.pointer->anyButtonPressed())
        stores_.viewModel->setDragging(false);
    if (shouldCollapse()) {
        // Gone for a place the program cannot follow it to (a Wayland program's window): the
        // keyboard goes back at once, so keys typed there land there.
        if (platform_.pointer->awayFromOurWindows() && !collapseWork_)
            platform_.keyboard->giveBack();
        if (collapseWork_)
            return;
        collapseWork_ = platform_.scheduler->after(kCollapseDelay, [this] {
            auto done = std::move(collapseWork_);
            if (shouldCollapse())
                setExpanded(false);
        });
        return;
    }
    collapseWork_.reset();
}

bool NotchController::isCursorOverOurUI(double margin) const
{
    if (platform_.pointer->awayFromOurWindows())
        return false;
    // Where the platform tells it (Wayland), not where the panel asked to be: a Wayland window
    // goes where the compositor puts it.
    if (const std::optional<bool> over = platform_.pointer->overOurWindows())
        return *over;
    const QPointF p = platform_.pointer->location();
    if (grownContains(panel_->placedFrameGlobal(), margin, p))
        return true;
    for (const AppWindowInfo& w : platform_.windows->windows()) {
        if (!w.visible || w.widget == panel_.get())
            continue;
        // Our menus and popovers, and on Linux any popup of ours (the list of a picker) as well.
        if (!w.popup && !w.className.contains(QLatin1String("Popover")) && !w.className.contains(QLatin1String("Menu")))
            continue;
        if (grownContains(w.frame, margin, p))
            return true;
    }
    return false;
}

void NotchController::startHoverWatch()
{
    stopHoverWatch();
    // Pointer moves inside the program reach the event filter; moves elsewhere are caught by
    // the poll, since X11 reports no global pointer motion to ordinary clients.
    hoverMonitorInstalled_ = true;
    updateHoverPoll();
}

void NotchController::updateHoverPoll()
{
    // While pinned no hover decision can follow from where the pointer is, so nothing polls it.
    if (!hoverMonitorInstalled_ || stores_.viewModel->isPinned())
        hoverPoll_.reset();
    else if (!hoverPoll_)
        hoverPoll_ = platform_.scheduler->every(kHoverPollInterval, [this] { later([this] { evaluateHover(); }); });
}

void NotchController::stopHoverWatch()
{
    hoverMonitorInstalled_ = false;
    hoverPoll_.reset();
}

// --- pin, drops, pages -------------------------------------------------------------------------

void NotchController::tapTogglePin()
{
    stores_.viewModel->setPinned(!stores_.viewModel->isPinned());
    setExpanded(stores_.viewModel->isPinned());
    trace(QStringLiteral("Tap toggle pin -> pinned=%1").arg(stores_.viewModel->isPinned() ? "true" : "false"));
}

void NotchController::openPinned()
{
    stores_.viewModel->setPinned(true);
    setExpanded(true);
}

void NotchController::filesDropped()
{
    openPinned();
    trace(QStringLiteral("Files dropped on notch -> shelf (%1 items)").arg(stores_.shelf->items().size()));
}

void NotchController::openSettings()
{
    openPinned();
    stores_.viewModel->setShowSettings(true);
}

void NotchController::requestClose()
{
    stores_.viewModel->setPinned(false);
    setExpanded(false);
}

void NotchController::setPage(int page)
{
    const int count = std::max(stores_.grid->layout().pageCount, 1);
    const int target = std::min(std::max(page, 0), count - 1);
    if (target == stores_.viewModel->currentPage())
        return;
    stores_.viewModel->setCurrentPage(target);
    // The controller's own changes (swipes) are traced; the header's page dots and add-page
    // button change the page without a line.
    trace(QStringLiteral("Page -> %1/%2").arg(target).arg(count - 1));
}

void NotchController::clampCurrentPage()
{
    const int count = std::max(stores_.grid->layout().pageCount, 1);
    if (stores_.viewModel->currentPage() >= count)
        stores_.viewModel->setCurrentPage(count - 1);
}
