#include "Notch/NotchContentView.h"

#include "Platform/Files/FileActions.h"

#include "Platform/Time/Scheduler.h"
#include "Platform/Files/SaveHealth.h"
#include "Platform/Core/CheckedConversion.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Notch/NotchViewModel.h"
#include "Widgets/Desktop/DesktopContext.h"
#include "Widgets/System/SystemContext.h"
#include "Widgets/Grid/WidgetGalleryView.h"
#include "Notch/NotchHUDView.h"
#include "Notch/NotchOnboardingView.h"
#include "Theme/Settings/SettingsPage.h"

#include "Notch/NotchViewModel.h"
#include "Notch/NotchHeaderButton.h"
#include "Notch/NotchHeaderView.h"
#include "Notch/NotchShape.h"
#include "Notch/NotchTransition.h"
#include "Theme/SnapshotFade.h"
#include "Theme/FadedPicture.h"
#include "Services/Core/AppSettings.h"
#include "Services/Desktop/ShelfStore.h"
#include "Services/System/SystemStatusMonitor.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/Glass.h"
#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"
#include "Widgets/Grid/GridStore.h"
#include "Theme/PaintCache.h"
#include "Theme/Symbols.h"
#include "Widgets/Grid/WidgetGridView.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Online/OnlineContext.h"
#include "Platform/Web/WebClient.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <utility>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <functional>

namespace {

// The page's scroll area, without a frame: every frame of a tile's motion reaches it with a paint
// event, which it drops instead of asking the style to draw no frame.
class PageScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::Paint && frameShape() == QFrame::NoFrame)
            return true;
        return QScrollArea::event(e);
    }
};

// The dimmed backdrop of the gallery; a tap on it closes the gallery.
class Scrim : public QWidget {
public:
    Scrim(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(NotchShape{32}.path(QRectF(rect())), QColor::fromRgbF(0, 0, 0, 0.55));
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

// The scrim with the gallery over it, laid out below the header band.
class GalleryOverlay : public QWidget {
public:
    GalleryOverlay(QWidget* scrim, QWidget* gallery, int notchHeight, QWidget* parent)
        : QWidget(parent), scrim_(scrim), gallery_(gallery), h_(notchHeight)
    {
        scrim_->setParent(this);
        gallery_->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        scrim_->setGeometry(rect());
        gallery_->setGeometry(QRect(10, h_ + 8, std::max(0, width() - 20), std::max(0, height() - h_ - 8 - 12)));
    }

private:
    QWidget* scrim_;
    QWidget* gallery_;
    int h_;
};

} // namespace

NotchContentView::NotchContentView(const NotchEnvironment& env, QWidget* parent) : QWidget(parent), env_(env)
{
    setAcceptDrops(true);
    upkeep_ = std::make_unique<ClosedPanelUpkeep>(
        env_.scheduler, [this] { return shownPage(); },
        [this](std::deque<ClosedPanelUpkeep::Step>& steps) {
            ClosedPanelUpkeep::drawOffScreen(steps, header_, devicePixelRatioF());
            ClosedPanelUpkeep::drawOffScreen(steps, upkeep_->page(shownPage()), devicePixelRatioF());
        });
    layer_ = new QWidget(this);
    auto* vm = env_.viewModel;
    auto refresh = [this] {
        rebuildContent();
        rebuildHeader();
        rebuildHud();
        layoutChildren();
        update();
    };
    connect(vm, &NotchViewModel::isExpandedChanged, this, [this, refresh] {
        expandedChanged();
        refresh();
    });
    // The gallery belongs to the expanded panel: a collapse closes it.
    connect(vm, &NotchViewModel::isExpandedChanged, this, [this] {
        if (!env_.viewModel->isExpanded() && showGallery_)
            closeGallery();
    });
    connect(vm, &NotchViewModel::onboardingCompletedChanged, this, refresh);
    connect(vm, &NotchViewModel::showSettingsChanged, this, [this, refresh] {
        refresh();
        upkeep_->restartMinute();
    });
    // The header stays (its dots move to the new page); the content shows the new page.
    connect(vm, &NotchViewModel::currentPageChanged, this, [this] {
        rebuildContent();
        layoutChildren();
        update();
        upkeep_->restartMinute();
    });
    connect(vm, &NotchViewModel::isPinnedChanged, this, [this] { rebuildHeader(); layoutChildren(); });
    connect(vm, &NotchViewModel::hudTypeChanged, this, [this] { rebuildHud(); layoutChildren(); });
    connect(vm, &NotchViewModel::geometryChanged, this, [this] { layoutChildren(); });
    connect(vm, &NotchViewModel::optionsOpenChanged, this, [this] {
        if (scroll_)
            scroll_->verticalScrollBar()->setEnabled(!env_.viewModel->optionsOpen());
    });
    connect(env_.gridStore, &GridStore::layoutChanged, this, [this] {
        if (header_)
            header_->update();
        rebuildContent();
        layoutChildren();
    });
    auto restyle = [this] {
        ++glassRevision_;
        update();
    };
    connect(env_.themeStore, &ThemeStore::currentChanged, this, restyle);
    connect(env_.themeStore, &ThemeStore::glassStrengthChanged, this, restyle);
    connect(env_.appSettings, &AppSettings::languageChanged, this, [this] { rebuildHeader(true); layoutChildren(); });
    if (auto* status = systemOf(env_).statusMonitor) {
        // The monitor assigns its values on every reading; the header repaints only on a change.
        auto follow = [this, status] {
            if (status->isDND() != dnd_ || status->isMuted() != muted_)
                setStatusMarks(status->isDND(), status->isMuted());
        };
        connect(status, &SystemStatusMonitor::isDNDChanged, this, follow);
        connect(status, &SystemStatusMonitor::isMutedChanged, this, follow);
        dnd_ = status->isDND();
        muted_ = status->isMuted();
    }
    followSaveHealth();
    refresh();
    upkeep_->setResting(!vm->isExpanded());
}

void NotchContentView::followSaveHealth()
{
    SaveHealth* health = env_.saveHealth;
    if (!health)
        return;
    saveNotice_ = health->isFailing() ? NotchHeaderView::SaveNotice::failing : NotchHeaderView::SaveNotice::none;
    connect(health, &SaveHealth::changed, this, [this, health] {
        savingAgainShown_.reset();
        saveNotice_ = health->isFailing() ? NotchHeaderView::SaveNotice::failing : NotchHeaderView::SaveNotice::recovered;
        if (auto* bar = static_cast<NotchHeaderView*>(header_.data())) {
            bar->setSaveNotice(saveNotice_);
            // A header kept hidden while the panel is closed says it at the next opening.
            if (!bar->isHidden())
                showSavingAgainForAWhile();
        }
    });
}

void NotchContentView::showSavingAgainForAWhile()
{
    // Said on the first header that shows it (at once when the panel is open, else at the next
    // opening), then gone.
    if (saveNotice_ != NotchHeaderView::SaveNotice::recovered || savingAgainShown_ || !env_.scheduler)
        return;
    savingAgainShown_ = env_.scheduler->after(kSavingAgainShownFor, [this] {
        savingAgainShown_.reset();
        if (saveNotice_ != NotchHeaderView::SaveNotice::recovered)
            return;
        saveNotice_ = NotchHeaderView::SaveNotice::none;
        if (auto* bar = static_cast<NotchHeaderView*>(header_.data()))
            bar->setSaveNotice(saveNotice_);
    });
}

NotchContentView::~NotchContentView() = default;

WidgetGridView* NotchContentView::gridView() const
{
    return grid_;
}

int NotchContentView::shownPage() const
{
    return std::min(env_.viewModel->currentPage(), std::max(env_.gridStore->layout().pageCount, 1) - 1);
}

void NotchContentView::rebuildContent()
{
    auto* vm = env_.viewModel;
    Shown want = Shown::nothing;
    if (vm->isExpanded())
        want = !vm->onboardingCompleted() ? Shown::onboarding : vm->showSettings() ? Shown::settings : Shown::grid;
    const int page = shownPage();
    if (want == shown_ && (want != Shown::grid || page == shownGridPage_))
        return;
    const bool hadGrid = shown_ == Shown::grid;
    const bool hadContentMotion = shown_ == Shown::nothing || motion_ != Motion::still || !layer_->isVisible();
    shown_ = want;
    shownGridPage_ = want == Shown::grid ? page : -1;
    // The grids of the pages shown stay built, hidden (their tiles idle as in any hidden view),
    // while the panel shows pages or is closed: showing one again, by an opening or a change of
    // page, builds nothing anew. The settings page or the onboarding lets them all go.
    const bool keep = hadGrid && (want == Shown::nothing || want == Shown::grid) && content_ && grid_;
    if (keep) {
        content_->hide();
        upkeep_->keepPage(grid_->page(), content_);
    } else if (content_) {
        content_->deleteLater();
    }
    const bool keepsPages = want == Shown::grid || want == Shown::nothing;
    upkeep_->keepPagesBelow(keepsPages ? std::max(env_.gridStore->layout().pageCount, 1) : 0);
    QPointer<QWidget> reuse = want == Shown::grid ? upkeep_->takePage(page) : nullptr;
    content_ = nullptr;
    grid_ = nullptr;
    scroll_ = nullptr;
    // Tiles leave the screen with their page: a turned tile no longer holds the options open.
    if (hadGrid && !showGallery_)
        vm->setOptionsOpen(false);
    if (reuse) {
        scroll_ = qobject_cast<QScrollArea*>(reuse.data());
        grid_ = reuse->findChild<WidgetGridView*>();
        content_ = reuse;
        if (scroll_) {
            scroll_->verticalScrollBar()->setValue(0);
            scroll_->verticalScrollBar()->setEnabled(!vm->optionsOpen());
        }
        if (const auto flipped = vm->flippedWidgetID(); flipped && grid_ && grid_->tile(*flipped))
            vm->setOptionsOpen(true);
        want = Shown::nothing; // built already
    }
    switch (want) {
    case Shown::nothing: break;
    case Shown::onboarding: content_ = new NotchOnboardingView(env_, layer_); break;
    case Shown::settings:
        content_ = new SettingsPage(
            {env_.themeStore, env_.appSettings, env_.autostartService, env_.updateService, env_.appearance,
             env_.screens, env_.keyboard}, layer_);
        break;
    case Shown::grid: {
        // A page shown in the open panel brings its tiles in one after another; the tiles of a
        // panel that opens come in with the whole content.
        scroll_ = buildPage(page, !hadContentMotion);
        grid_ = scroll_->findChild<WidgetGridView*>();
        content_ = scroll_;
        // A turned tile on this page shows its settings side again and holds the options open.
        if (const auto flipped = vm->flippedWidgetID(); flipped && grid_->tile(*flipped))
            vm->setOptionsOpen(true);
        break;
    }
    }
    if (content_)
        content_->show();
    if (header_)
        header_->raise();
    if (gallery_)
        gallery_->raise();
}

QScrollArea* NotchContentView::buildPage(int page, bool entersOnShow)
{
    auto* scroll = new PageScroll(layer_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Transparent without a style sheet: the glass body shows through, and repaints stay cheap.
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 16);
    auto* grid = new WidgetGridView(env_, page, 2, holder);
    grid->setEntersOnShow(entersOnShow);
    l->addWidget(grid, 0, Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(holder);
    scroll->setWidgetResizable(true);
    holder->setAutoFillBackground(false); // setWidget() turned it on
    return scroll;
}

void NotchContentView::rebuildHeader(bool anew)
{
    auto* vm = env_.viewModel;
    // A closed panel keeps its header hidden: the next opening shows it again where its buttons
    // are still those it needs (the same page kind, the same pin).
    const int kind = headerKind();
    if (header_ && !anew && kind == headerKind_ && vm->onboardingCompleted()) {
        header_->setVisible(vm->isExpanded());
        if (vm->isExpanded())
            showSavingAgainForAWhile();
        return;
    }
    if (header_)
        header_->deleteLater();
    header_ = nullptr;
    if (!vm->isExpanded() || !vm->onboardingCompleted())
        return;
    makeHeader(kind)->show();
    showSavingAgainForAWhile();
    if (gallery_)
        gallery_->raise();
}

int NotchContentView::headerKind() const
{
    return (env_.viewModel->showSettings() ? 1 : 0) | (env_.viewModel->isPinned() ? 2 : 0);
}

NotchHeaderView* NotchContentView::makeHeader(int kind)
{
    auto* vm = env_.viewModel;
    headerKind_ = kind;
    auto* bar = new NotchHeaderView(env_, layer_);
    bar->hide();
    connect(bar, &NotchHeaderView::backRequested, this, [vm] { vm->setShowSettings(false); });
    connect(bar, &NotchHeaderView::galleryRequested, this, &NotchContentView::openGallery);
    connect(bar, &NotchHeaderView::togglePinRequested, this, &NotchContentView::togglePinRequested);
    connect(bar, &NotchHeaderView::openSettingsRequested, this, &NotchContentView::openSettingsRequested);
    bar->setMarks(dnd_, muted_);
    bar->setSaveNotice(saveNotice_);
    header_ = bar;
    return bar;
}

void NotchContentView::rebuildHud()
{
    const auto& type = env_.viewModel->hudType();
    if (env_.viewModel->isExpanded() || !type) {
        // Going, the pill fades while the body shrinks back to the notch, and leaves with it.
        if (hud_ && !env_.viewModel->isExpanded() && animates() && bodyRect().height() > notchHeight()) {
            hudLeaving_ = true;
            return;
        }
        if (hud_)
            hud_->deleteLater();
        hud_ = nullptr;
        hudLeaving_ = false;
        return;
    }
    hudLeaving_ = false;
    if (auto* existing = qobject_cast<NotchHUDView*>(hud_.data())) {
        existing->setType(*type);
        placeHud();
        return;
    }
    hud_ = new NotchHUDView(env_, *type, this);
    placeHud();
    hud_->show();
}

void NotchContentView::placeHud()
{
    auto* hud = qobject_cast<NotchHUDView*>(hud_.data());
    if (!hud)
        return;
    const QRect body = bodyRect();
    const int h = notchHeight();
    // Without motion the pill is simply in its place.
    const NotchTransition::HudStep step = animates() ? NotchTransition::hudStep(body.height(), h, !hudLeaving_)
                                                     : NotchTransition::HudStep{h + NotchTransition::kHudGap, 1.0};
    const int top = CheckedConversion::clampedInt(std::round(step.top), -100, 10000, h + 6);
    hud->setGeometry(body.x() + 16, top, std::max(0, body.width() - 32), NotchHUDView::kHeight);
    hud->setOpacity(step.opacity);
}

void NotchContentView::setStatusMarks(bool dnd, bool muted)
{
    dnd_ = dnd;
    muted_ = muted;
    if (auto* bar = static_cast<NotchHeaderView*>(header_.data()))
        bar->setMarks(dnd, muted);
}

QList<NotchHeaderButton*> NotchContentView::headerButtons() const
{
    return headerView() ? header_->findChildren<NotchHeaderButton*>() : QList<NotchHeaderButton*>();
}

int NotchContentView::notchHeight() const
{
    return CheckedConversion::clampedInt(env_.viewModel->geometry().collapsedHeight, 0, 10000, 32);
}

void NotchContentView::layoutChildren()
{
    // The content is laid out once, where the panel is heading: a panel on its way passes through
    // other sizes without laying out its tiles again.
    const QRect area = targetRect();
    layer_->setGeometry(area);
    if (header_)
        header_->setGeometry(headerRect(area.size()));
    if (content_)
        content_->setGeometry(contentRect(area.size()));
    placeHud();
    if (gallery_)
        gallery_->setGeometry(area);
}

QRect NotchContentView::headerRect(const QSize& open) const
{
    return QRect(0, 0, open.width(), notchHeight());
}

QRect NotchContentView::contentRect(const QSize& open) const
{
    const int top = notchHeight() + 8;
    return QRect(16, top, std::max(0, open.width() - 32), std::max(0, open.height() - top - 24));
}

bool NotchContentView::animates() const
{
    return transitions_ && isVisible() && !AppearanceSettings::reducesMotion(env_.appearance);
}

double NotchContentView::openness() const
{
    switch (motion_) {
    case Motion::opening:
    case Motion::closing:
        return NotchTransition::openness(bodyRect().height(), notchHeight(), spanRect().height());
    case Motion::still: break;
    }
    return env_.viewModel->isExpanded() ? 1.0 : 0.0;
}

void NotchContentView::expandedChanged()
{
    if (!animates()) {
        setMotion(Motion::still);
        dropLayerShot();
        layer_->show();
        if (!env_.viewModel->isExpanded())
            leaveClosed();
        return;
    }
    if (env_.viewModel->isExpanded()) {
        // The new content is built hidden and comes in as one picture, taken once it is laid
        // out at the panel's new size.
        setMotion(Motion::opening);
        dropLayerShot();
        layer_->hide();
    } else {
        // The content goes at once; its picture fades and shrinks with the body.
        if (upkeep_->picture().isNull())
            takeLayerShot();
        setMotion(upkeep_->picture().isNull() ? Motion::still : Motion::closing);
        layer_->hide();
    }
    if (!env_.viewModel->isExpanded())
        leaveClosed();
}

void NotchContentView::setMotion(Motion motion)
{
    motion_ = motion;
    // The one place that tells the closed panel's upkeep whether the panel rests closed: any
    // motion or an open panel ends its work, and each rest closed starts its minute anew.
    upkeep_->setResting(motion_ == Motion::still && !env_.viewModel->isExpanded());
    // A tile coming in may ask the web for the first time in a while, and the helper that answers
    // is a process of its own: started in the motion, its start would hold up the motion's
    // frames (the first above all). It starts once the panel has come to rest.
    // A motion that never came to rest does not keep the requests waiting for longer than
    // kWebHoldLimit.
    if (motion_ == Motion::still) {
        webHold_.reset();
        webHoldEnd_.reset();
    } else if (!webHold_) {
        if (WebClient* web = onlineOf(env_).web) {
            webHold_ = web->holdStarts();
            if (env_.scheduler)
                webHoldEnd_ = env_.scheduler->after(kWebHoldLimit, [this] { webHold_.reset(); });
        }
    }
}

void NotchContentView::leaveClosed()
{
    // Tiles brought on for an opening that turned back go idle with the rest.
    TileView::takeOff(layer_);
    // What the tiles opened goes with the panel: their menus opened on the panel's window (the
    // windows a tile opened itself close as it leaves the screen).
    for (QWidget* child : window()->findChildren<QWidget*>())
        if (child != window() && child->isWindow() && child->isVisible()
            && (child->windowType() == Qt::Popup || child->windowType() == Qt::Tool))
            child->close();
}

void NotchContentView::takeLayerShot()
{
    if (!content_ && !header_) {
        dropLayerShot();
        return;
    }
    // An opening to a panel of another size draws its glass anew on its first frame. Drawn after
    // a kept picture memory that is too small went and before the new picture is made, the glass
    // and the layers it is drawn with are never held together with the picture.
    upkeep_->takePicture(layer_, [this] {
        if (motion_ == Motion::opening && !spanRect().isEmpty())
            glass();
    });
}

void NotchContentView::dropLayerShot()
{
    // The picture's memory is kept for the next one (the closing after an opening, or a panel
    // opened again soon); a panel that stays closed a minute gives it back (a picture made afresh
    // costs little next to the motion it serves).
    upkeep_->dropPicture();
}

void NotchContentView::prepareFirstOpening(const QSize& open)
{
    // What the first opening after the start draws is made by nothing before it: its page and
    // header, the fonts their texts load and the pictures their tiles keep. Made while the panel
    // stands closed, a piece per step of the upkeep, the first opening finds them as every later
    // one does. A hover ends it, and the opening makes what is left. A second call (the panel
    // shown again) replaces what is left of the first.
    const int run = ++prepareRun_;
    if (!env_.scheduler || open.isEmpty() || !closedOnGrid())
        return;
    const int page = shownPage();
    std::deque<ClosedPanelUpkeep::Step> steps;
    steps.push_back([this, run, page, open] {
        if (run != prepareRun_ || page != shownPage() || upkeep_->page(page))
            return true;
        QScrollArea* built = buildPage(page, false);
        built->hide();
        built->setGeometry(contentRect(open));
        if (QLayout* l = built->widget() ? built->widget()->layout() : nullptr)
            l->activate();
        upkeep_->keepPage(page, built);
        return true;
    });
    steps.push_back([this, run, open] {
        if (run != prepareRun_)
            return true;
        if (!header_)
            makeHeader(headerKind())->setGeometry(headerRect(open));
        // The glass the opening grows in, then what these pieces draw, each in a step of its own.
        std::deque<ClosedPanelUpkeep::Step> more;
        more.push_back([this, open] {
            (void)glass(open);
            return true;
        });
        ClosedPanelUpkeep::drawOffScreen(more, header_, devicePixelRatioF());
        ClosedPanelUpkeep::drawOffScreen(more, upkeep_->page(shownPage()), devicePixelRatioF());
        upkeep_->run(std::move(more));
        return true;
    });
    upkeep_->run(std::move(steps), kPrepareAfter);
}

bool NotchContentView::closedOnGrid() const
{
    auto* vm = env_.viewModel;
    return motion_ == Motion::still && !vm->isExpanded() && vm->onboardingCompleted() && !vm->showSettings();
}

namespace {
// What a still panel's body draws anew when it goes from `before` to `after` (a page of another
// height, the heads-up display): the bands of the new body near the edges that moved, with their
// rounded corners. The glass is drawn at the span's place and the content does not move, so
// within both bodies, away from those edges, every pixel stays; outside the new body the window's
// shape shows nothing.
QRegion changedBetween(const QRect& before, const QRect& after)
{
    const QRegion whole(after.adjusted(-2, -2, 2, 2));
    if (NotchShape::maskRadius(QRectF(before)) != NotchShape::maskRadius(QRectF(after)))
        return whole;
    const int reach = int(std::ceil(NotchShape::maskRadius(QRectF(after)))) + 2;
    const QRect both = before.intersected(after);
    const QRect kept = both.adjusted(before.left() != after.left() ? reach : 0, before.top() != after.top() ? reach : 0,
                                     before.right() != after.right() ? -reach : 0,
                                     before.bottom() != after.bottom() ? -reach : 0);
    if (before == after || kept.isEmpty())
        return whole;
    return whole.subtracted(kept);
}
} // namespace

void NotchContentView::setBody(const QRect& body, const QRect& target, const QRect& span)
{
    const bool moved = target != target_ || span != span_;
    const QRect before = bodyRect();
    const bool stillBefore = motion_ == Motion::still;
    body_ = body;
    target_ = target;
    span_ = span;
    if (moved)
        layoutChildren();
    else
        placeHud();
    if (motion_ == Motion::opening) {
        if (body == target) {
            setMotion(Motion::still);
            dropLayerShot();
            layer_->show();
        } else if (upkeep_->picture().isNull()) {
            // The content coming in is drawn as it will show: its tiles (a kept grid's, idle
            // since the last collapse, as well as new ones) take the current time and their
            // stores' state first.
            TileView::bringOn(layer_);
            takeLayerShot();
        }
    } else if (motion_ == Motion::closing && body == target) {
        setMotion(Motion::still);
        dropLayerShot();
    }
    if (hudLeaving_ && body.height() <= notchHeight()) {
        if (hud_)
            hud_->deleteLater();
        hud_ = nullptr;
        hudLeaving_ = false;
    }
    // Only the body is drawn anew: the window's shape (the container's) hides what lies outside
    // it, also the part of a larger body shown before. A still panel changing size (a page of
    // another height) draws only where its edges pass: its tiles stay as they are.
    if (moved)
        update();
    else if (stillBefore && !dropTargeted_)
        update(changedBetween(before, bodyRect()));
    else
        update(bodyRect().adjusted(-2, -2, 2, 2));
}

void NotchContentView::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

const QPixmap& NotchContentView::glass()
{
    return glass(spanRect().size());
}

const QPixmap& NotchContentView::glass(const QSize& full)
{
    const Theme& t = env_.themeStore->current();
    const GlassContext ctx = AppearanceSettings::glassContext(env_.appearance);
    const double strength = env_.themeStore->glassStrength();
    return upkeep_->glass(full, devicePixelRatioF(),
                          paintKey(glassRevision_, ctx.reduceTransparency, ctx.compositorAvailable), [&](QPainter& g) {
                              GlassSurface::paint(g, NotchShape{32}.path(QRectF(QPointF(0, 0), QSizeF(full))), t,
                                                  strength, ctx, true, false);
                          });
}

void NotchContentView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect body = bodyRect();
    // The body's outline is drawn only while the panel is on its way or closed, and clips only on
    // Wayland: the open panel's repaints (a tile's frames, many a second) go without it.
    const auto outline = [&body] { return NotchShape{32}.path(QRectF(body)); };
    const double open = openness();
    // A Wayland window's shape is where it takes the pointer only, and cuts nothing away from
    // what it draws: there the glass is cut to the outline here.
    static const bool shapeCutsDrawing = !onQtWaylandPlatform();
    // Over a camera housing the collapsed body shows nothing: the housing is the black shape.
    // A screen without one gets the same black shape painted, so the panel looks alike (and
    // can be found) on every screen, with or without a compositor.
    const QColor shade = env_.viewModel->geometry().hasNotch ? QColor(0, 0, 0, 1) : QColor(Qt::black);
    const QPixmap& layerShot = upkeep_->picture();
    const QRect layerShotPart = upkeep_->picturePart();
    const bool picture = motion_ != Motion::still && !layerShot.isNull() && open > 0;
    // The content's picture grows and fades with the body, drawn unfiltered: it is on screen for
    // a few tenths of a second, and filtering it on every step would cost more than the rest.
    const auto pictureRect = [&] {
        const QSizeF shot = QSizeF(layerShotPart.size()) / layerShot.devicePixelRatio();
        const QRect span = spanRect();
        const QRectF layout(QPointF(span.left() + (span.width() - shot.width()) / 2, span.top()), shot);
        return NotchTransition::layerRect(layout, QRectF(body), open, motion_ == Motion::opening);
    };
    if (open > 0 && open < 1 && shapeCutsDrawing && spanRect().contains(body)) {
        // On its way the body is the black shape, the glass and the content's picture, each
        // faded: drawn in one pass where the painter allows, as the draws below draw them. The
        // rows above the shape's rounded corners are whole; the corners are the painter's.
        FadedPicture::Layers layers;
        layers.area = body;
        const int cornerRows = int(std::ceil(NotchShape::maskRadius(QRectF(body))));
        layers.shaded = QRect(body.left(), body.top(), body.width(), std::max(0, body.height() - cornerRows));
        layers.shade = shade;
        layers.shadeOpacity = 1 - open;
        layers.glass = glass();
        layers.glassAt = body.topLeft() - spanRect().topLeft();
        layers.glassOpacity = open;
        if (picture) {
            layers.picture = layerShot;
            layers.pictureSource = layerShotPart;
            layers.pictureTarget = pictureRect();
            layers.pictureOpacity = open;
        }
        if (FadedPicture::servesLayers(p, layers)) {
            p.setOpacity(1 - open);
            p.fillPath(NotchShape{32}.bottom(QRectF(body), body.height() - layers.shaded.height()), shade);
            p.setOpacity(1);
            FadedPicture::drawLayers(p, layers);
            drawDropTarget(p, body);
            return;
        }
    }
    if (open < 1) {
        p.setOpacity(1 - open);
        p.fillPath(outline(), shade);
        p.setOpacity(1);
    }
    if (open > 0) {
        // The glass is drawn once at the size of the panel's largest frame (the open one, or the
        // larger of two during a move). A body on its way shows the part of it inside its own
        // outline: the window's shape, which follows the body on every step, cuts away what lies
        // outside it, so the part is copied as a plain rectangle.
        const QRect span = spanRect();
        const QPixmap& glass = this->glass();
        p.setOpacity(open);
        const QRect part = body.intersected(span);
        const double dpr = glass.devicePixelRatio();
        if (!shapeCutsDrawing)
            p.setClipPath(outline());
        if (!part.isEmpty())
            p.drawPixmap(part.topLeft(), glass,
                         QRectF(QPointF(part.topLeft() - span.topLeft()) * dpr, QSizeF(part.size()) * dpr));
        p.setClipping(false);
        p.setOpacity(1);
    }
    if (picture)
        FadedPicture::draw(p, pictureRect(), layerShot, open, layerShotPart);
    drawDropTarget(p, body);
}

void NotchContentView::drawDropTarget(QPainter& p, const QRect& body) const
{
    if (!dropTargeted_)
        return;
    QPen pen(env_.themeStore->current().accent.color(0.9), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(NotchShape{32}.path(QRectF(body).adjusted(1, 0, -1, -1)));
}

void NotchContentView::mousePressEvent(QMouseEvent* event)
{
    pressPosition_ = event->globalPosition();
    event->accept();
}

void NotchContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && !env_.viewModel->isExpanded()) {
        emit secondaryClicked(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Only a press and release in one place is a tap; a press that moved (a small drag on the
    // background) does nothing.
    const std::optional<QPointF> pressed = std::exchange(pressPosition_, std::nullopt);
    if (!pressed || (event->globalPosition() - *pressed).manhattanLength() >= QApplication::startDragDistance())
        return;
    // The content is on its way in: a click meant for it does not close the panel.
    if (motion_ == Motion::opening)
        return;
    if (env_.viewModel->isExpanded())
        emit closeRequested();
    else
        emit togglePinRequested();
}

void NotchContentView::openGallery()
{
    auto* vm = env_.viewModel;
    wasPinned_ = vm->isPinned();
    vm->setPinned(true);
    vm->setOptionsOpen(true);
    showGallery_ = true;
    if (gallery_)
        gallery_->deleteLater();
    const int h = CheckedConversion::clampedInt(vm->geometry().collapsedHeight, 0, 10000, 32);
    auto* scrim = new Scrim([this] { closeGallery(); }, nullptr);
    auto* gallery = new WidgetGalleryView(env_);
    connect(gallery, &WidgetGalleryView::addRequested, this, [this](const QString& kind) {
        env_.gridStore->add(kind, env_.viewModel->currentPage());
        closeGallery();
    });
    connect(gallery, &WidgetGalleryView::closeRequested, this, &NotchContentView::closeGallery);
    auto* overlay = new GalleryOverlay(scrim, gallery, h, this);
    gallery_ = overlay;
    overlay->setGeometry(targetRect());
    overlay->raise();
    // The gallery fades in as one picture and takes clicks once it is there.
    if (animates()) {
        overlay->hide();
        SnapshotFade::fadeIn(overlay, 0.34, 0.85, env_.appearance);
    } else {
        overlay->show();
    }
}

void NotchContentView::closeGallery()
{
    auto* vm = env_.viewModel;
    vm->setPinned(wasPinned_);
    vm->setOptionsOpen(false);
    showGallery_ = false;
    if (gallery_) {
        if (animates())
            SnapshotFade::fadeOut(gallery_, 0.18, env_.appearance);
        gallery_->hide();
        gallery_->deleteLater();
    }
    gallery_ = nullptr;
}

bool NotchContentView::acceptsDrop(const QList<QUrl>& urls)
{
    // A drop is taken when it carries at least one local file; the shelf skips the rest.
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
}

bool NotchContentView::handleDrop(const QList<QUrl>& urls)
{
    if (!acceptsDrop(urls))
        return false;
    QList<QUrl> files;
    std::copy_if(urls.begin(), urls.end(), std::back_inserter(files), [](const QUrl& u) { return u.isLocalFile(); });
    // The shelf takes the files once the drop has been answered; then the panel is told, and
    // finds them on the shelf.
    QMetaObject::invokeMethod(
        this,
        [this, files] {
            if (ShelfStore* shelf = desktopOf(env_).shelf)
                for (const QUrl& url : files)
                    shelf->add(url);
            emit filesDropped();
        },
        Qt::QueuedConnection);
    return true;
}

void NotchContentView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls() || !acceptsDrop(event->mimeData()->urls())
        || !FileActions::acceptFilesDrop(event)) {
        event->ignore();
        return;
    }
    dropTargeted_ = true;
    update();
}

void NotchContentView::dragMoveEvent(QDragMoveEvent* event)
{
    // Every move proposes the source's action again (a modifier may ask for a move).
    if (!event->mimeData()->hasUrls() || !acceptsDrop(event->mimeData()->urls())
        || !FileActions::acceptFilesDrop(event))
        event->ignore();
}

void NotchContentView::dragLeaveEvent(QDragLeaveEvent*)
{
    dropTargeted_ = false;
    update();
}

void NotchContentView::dropEvent(QDropEvent* event)
{
    dropTargeted_ = false;
    update();
    if (!event->mimeData()->hasUrls() || !acceptsDrop(event->mimeData()->urls())
        || !FileActions::acceptFilesDrop(event) || !handleDrop(event->mimeData()->urls()))
        event->ignore();
}
