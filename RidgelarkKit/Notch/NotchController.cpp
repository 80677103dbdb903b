#include "Notch/NotchController.h"

#include "Notch/NotchContainerView.h"
#include "Notch/NotchContentView.h"
#include "Notch/NotchPanel.h"
#include "Platform/Log.h"
#include "Platform/Pointer.h"
#include "Platform/Scheduler.h"
#include "Platform/X11.h"
#include "Services/AppPaths.h"
#include "Services/AppSettings.h"
#include "Services/LoginItemService.h"
#include "Services/ShelfStore.h"
#include "Theme/ThemeStore.h"
#include "Widgets/AppEnvironment.h"
#include "Widgets/GridStore.h"
#include "Widgets/TickCoordinator.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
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

NotchPlatform NotchPlatform::system()
{
    static QtScreenSource screens;
    return NotchPlatform{&screens, &PointerSource::system(), &WindowList::application(), &Scheduler::main()};
}

NotchController::NotchController(const NotchPlatform& platform, QObject* parent)
    : QObject(parent), platform_(platform)
{
    viewModel_ = std::make_unique<NotchViewModel>();
    theme_ = std::make_unique<ThemeStore>();
    grid_ = std::make_unique<GridStore>();
    ticker_ = std::make_unique<TickCoordinator>();
    // usage history joins here
    shelf_ = std::make_unique<ShelfStore>(AppPaths::appSupportFile(QStringLiteral("shelf.json")));
    // media, notes, timer, shortcuts, clipboard, calendar, audio, weather, reminders, stocks and
    // temperature join here
    loginItem_ = std::make_unique<LoginItemService>();
    appSettings_ = std::make_unique<AppSettings>();
    // crypto, sun and moon, countdown, stopwatch, currency, the updater and the volume,
    // brightness and status monitors join here

    panel_ = std::make_unique<NotchPanel>();
    container_ = new NotchContainerView();
    hosting_ = new NotchContentView(environment(), container_);
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(hosting_);
    panel_->setContentView(container_);

    wireCallbacks();

    auto repositionLater = [this] { later([this] { reposition(); }); };
    auto watchScreen = [this, repositionLater](QScreen* s) {
        connect(s, &QScreen::geometryChanged, this, repositionLater);
        connect(s, &QScreen::availableGeometryChanged, this, repositionLater);
    };
    for (QScreen* s : QGuiApplication::screens())
        watchScreen(s);
    connect(qApp, &QGuiApplication::screenAdded, this, [watchScreen, repositionLater](QScreen* s) {
        watchScreen(s);
        repositionLater();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, repositionLater);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, repositionLater);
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

AppEnvironment NotchController::environment() const
{
    AppEnvironment env;
    env.viewModel = viewModel_.get();
    env.themeStore = theme_.get();
    env.gridStore = grid_.get();
    env.tickCoordinator = ticker_.get();
    env.shelfStore = shelf_.get();
    env.appSettings = appSettings_.get();
    env.loginItemService = loginItem_.get();
    return env;
}

void NotchController::wireCallbacks()
{
    container_->onEnter = [this] { handleEnter(); };
    container_->onExit = [this] { handleExit(); };
    container_->onSwipeLeft = [this] {
        if (!viewModel_->optionsOpen())
            setPage(viewModel_->currentPage() + 1);
    };
    container_->onSwipeRight = [this] {
        if (!viewModel_->optionsOpen())
            setPage(viewModel_->currentPage() - 1);
    };
    container_->onSwipeDown = [this] {
        if (viewModel_->optionsOpen())
            return;
        viewModel_->setPinned(true);
        setExpanded(true);
    };
    container_->onSwipeUp = [this] {
        if (viewModel_->optionsOpen())
            return;
        viewModel_->setPinned(false);
        setExpanded(false);
    };
    hosting_->onOpenSettings = [this] { openSettings(); };
    hosting_->onTogglePin = [this] { tapTogglePin(); };
    hosting_->onFilesDropped = [this] { filesDropped(); };
    hosting_->onRequestClose = [this] { requestClose(); };
}

void NotchController::subscribe()
{
    connect(grid_.get(), &GridStore::layoutChanged, this, [this] {
        later([this] {
            clampCurrentPage();
            resizeIfExpanded();
        });
    });
    // usage-history sampling follows the layout here once that store exists
    auto resizeLater = [this] { later([this] { resizeIfExpanded(); }); };
    connect(viewModel_.get(), &NotchViewModel::currentPageChanged, this, resizeLater);
    ticker_->setInterval(tickInterval(appSettings_->refreshRate()));
    connect(appSettings_.get(), &AppSettings::refreshRateChanged, this, [this] {
        later([this] { ticker_->setInterval(tickInterval(appSettings_->refreshRate())); });
    });
    connect(viewModel_.get(), &NotchViewModel::showSettingsChanged, this, resizeLater);
    connect(viewModel_.get(), &NotchViewModel::hudTypeChanged, this, [this] { later([this] { hudTypeChanged(); }); });
    connect(viewModel_.get(), &NotchViewModel::onboardingCompletedChanged, this, resizeLater);
    // volume and brightness changes raise the heads-up display here once their monitors exist
}

void NotchController::later(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

bool NotchController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            later([this] {
                if (viewModel_->isDragging()) {
                    viewModel_->setDragging(false);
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
    // the updater's automatic check starts here once the update service exists
    const int widgets = static_cast<int>(grid_->layout().instances.size());
    trace(QStringLiteral("Notch panel ordered front (theme=%1, widgets=%2, pages=%3)")
              .arg(theme_->current().id)
              .arg(widgets)
              .arg(std::max(grid_->layout().pageCount, 1)));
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
    currentScreen_ = screen;
    viewModel_->setGeometry(NotchGeometry(&*screen));
    const QRectF f = frame(viewModel_->isExpanded(), *screen);
    setPanelFrame(f, false);
    const NotchGeometry& g = viewModel_->geometry();
    trace(QStringLiteral("Repositioned on \"%1\": hasNotch=%2 collapsed=%3x%4 frame=%5")
              .arg(screen->name, g.hasNotch ? QStringLiteral("true") : QStringLiteral("false"),
                   truncated(g.collapsedWidth), truncated(g.collapsedHeight), rectString(f)));
}

void NotchController::setPanelFrame(const QRectF& f, bool animated)
{
    panel_->setFrameGlobal(f, animated);
}

// --- frames ------------------------------------------------------------------------------------

QRectF NotchController::frame(bool expanded, const ScreenDescriptor& screen) const
{
    const NotchGeometry& g = viewModel_->geometry();
    const QRectF& s = screen.frame;
    double width = 0;
    double height = 0;
    if (expanded) {
        width = std::max(g.collapsedWidth, 536.0);
        height = expandedHeight(screen);
    } else {
        width = g.collapsedWidth;
        height = g.collapsedHeight + (viewModel_->hudType() ? 36.0 : 0.0);
    }
    const double maxY = s.y() + s.height();
    return QRectF(s.center().x() - width / 2, maxY - height, width, height);
}

double NotchController::expandedHeight(const ScreenDescriptor& screen) const
{
    const double visible = screen.visibleFrame.height();
    if (viewModel_->showSettings())
        return std::min(0.85 * visible, 540.0);
    if (!viewModel_->onboardingCompleted())
        return 300;
    const int rows = grid_->displayRows(viewModel_->currentPage());
    const double content =
        rows * 74.0 + std::max(rows - 1, 0) * 12.0 + viewModel_->geometry().collapsedHeight + 80.0;
    return std::min(std::max(content, 170.0), std::min(600.0, 0.9 * visible));
}

void NotchController::resizeIfExpanded()
{
    if (!viewModel_->isExpanded() || !currentScreen_)
        return;
    const QRectF f = frame(true, *currentScreen_);
    if (f != panel_->frameGlobal())
        setPanelFrame(f, true);
}

void NotchController::hudTypeChanged()
{
    if (viewModel_->isExpanded()) {
        resizeIfExpanded();
        return;
    }
    if (!currentScreen_)
        return;
    const QRectF f = frame(false, *currentScreen_);
    if (f != panel_->frameGlobal())
        setPanelFrame(f, true);
}

void NotchController::triggerHUD(const HUDType& type)
{
    if (viewModel_->isExpanded())
        return;
    hudWorkItem_.reset();
    viewModel_->setHudType(type);
    hudWorkItem_ = platform_.scheduler->after(1.5, [this] {
        auto done = std::move(hudWorkItem_);
        viewModel_->setHudType(std::nullopt);
    });
}

// --- expansion and hover -----------------------------------------------------------------------

void NotchController::setExpanded(bool expanded)
{
    expandWork_.reset();
    if (expanded == viewModel_->isExpanded())
        return;
    std::optional<ScreenDescriptor> screen = currentScreen_;
    if (!screen)
        screen = chooseScreen();
    if (!screen) {
        viewModel_->setExpanded(expanded);
        return;
    }
    currentScreen_ = screen;
    viewModel_->setExpanded(expanded);
    if (expanded) {
        startHoverWatch();
    } else {
        stopHoverWatch();
        collapseWork_.reset();
    }
    ticker_->setActive(expanded);
    // usage-history sampling is re-decided here once that store exists
    const QRectF f = frame(expanded, *screen);
    setPanelFrame(f, true);
    trace(QStringLiteral("%1 frame=%2").arg(expanded ? QStringLiteral("EXPANDED") : QStringLiteral("COLLAPSED"), rectString(f)));
}

void NotchController::handleEnter()
{
    collapseWork_.reset();
    if (viewModel_->isExpanded())
        return;
    expandWork_.reset();
    const double delay = appSettings_->hoverDelay();
    if (delay > 0) {
        expandWork_ = platform_.scheduler->after(Scheduler::timerMilliseconds(delay) / 1000.0, [this] {
            auto done = std::move(expandWork_);
            if (!viewModel_->isExpanded() && isCursorOverOurUI(6))
                setExpanded(true);
        });
    } else {
        setExpanded(true);
    }
}

void NotchController::handleExit()
{
    expandWork_.reset();
    evaluateHover();
}

void NotchController::evaluateHover()
{
    if (viewModel_->isDragging() && !platform_.pointer->anyButtonPressed())
        viewModel_->setDragging(false);
    if (viewModel_->isExpanded() && !viewModel_->isPinned() && !viewModel_->isDragging() && !isCursorOverOurUI(6)) {
        if (collapseWork_)
            return;
        collapseWork_ = platform_.scheduler->after(0.12, [this] {
            auto done = std::move(collapseWork_);
            if (viewModel_->isExpanded() && !viewModel_->isPinned() && !viewModel_->isDragging() &&
                !isCursorOverOurUI(6))
                setExpanded(false);
        });
        return;
    }
    collapseWork_.reset();
}

bool NotchController::isCursorOverOurUI(double margin) const
{
    const QPointF p = platform_.pointer->location();
    if (grownContains(panel_->frameGlobal(), margin, p))
        return true;
    for (const AppWindowInfo& w : platform_.windows->windows()) {
        if (!w.visible || w.widget == panel_.get())
            continue;
        if (!w.className.contains(QLatin1String("Popover")) && !w.className.contains(QLatin1String("Menu")))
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
    hoverPoll_ = platform_.scheduler->every(0.35, [this] { later([this] { evaluateHover(); }); });
}

void NotchController::stopHoverWatch()
{
    hoverMonitorInstalled_ = false;
    hoverPoll_.reset();
}

// --- pin, drops, pages -------------------------------------------------------------------------

void NotchController::tapTogglePin()
{
    viewModel_->setPinned(!viewModel_->isPinned());
    setExpanded(viewModel_->isPinned());
    trace(QStringLiteral("Tap toggle pin -> pinned=%1").arg(viewModel_->isPinned() ? "true" : "false"));
}

void NotchController::filesDropped()
{
    viewModel_->setPinned(true);
    setExpanded(true);
    trace(QStringLiteral("Files dropped on notch -> shelf (%1 items)").arg(shelf_->items().size()));
}

void NotchController::openSettings()
{
    viewModel_->setPinned(true);
    setExpanded(true);
    viewModel_->setShowSettings(true);
}

void NotchController::requestClose()
{
    viewModel_->setPinned(false);
    setExpanded(false);
}

void NotchController::setPage(int page)
{
    const int count = std::max(grid_->layout().pageCount, 1);
    const int target = std::min(std::max(page, 0), count - 1);
    if (target == viewModel_->currentPage())
        return;
    viewModel_->setCurrentPage(target);
    trace(QStringLiteral("Page -> %1/%2").arg(target).arg(count - 1));
}

void NotchController::clampCurrentPage()
{
    const int count = std::max(grid_->layout().pageCount, 1);
    if (viewModel_->currentPage() >= count)
        viewModel_->setCurrentPage(count - 1);
}
