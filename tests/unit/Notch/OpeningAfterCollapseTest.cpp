// The tiles a closed panel keeps come in at the next opening as a freshly built grid's would:
// the opening picture shows them brought up to date, what the user set running went on while
// the panel was closed, and readers of rates start afresh.
#include "Notch/NotchContentView.h"
#include "Notch/NotchController.h"
#include "Notch/NotchPanel.h"
#include "Notch/NotchViewModel.h"
#include "Services/Desktop/ClipboardStore.h"
#include "Services/Media/AudioLevelStore.h"
#include "Services/Time/StopwatchStore.h"
#include "Services/Time/TimerStore.h"
#include "Widgets/Grid/GridStore.h"
#include "Widgets/Grid/WidgetGridView.h"
#include "Widgets/Grid/WidgetRegistry.h"
#include "Widgets/Desktop/ClipboardWidget.h"
#include "Widgets/Desktop/DesktopContext.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Media/MediaContext.h"
#include "Widgets/System/NetworkWidget.h"
#include "Widgets/System/SystemWidget.h"
#include "Widgets/System/TemperatureWidget.h"
#include "Widgets/Grid/WidgetTileView.h"
#include "Widgets/Time/CountdownWidget.h"
#include "Widgets/Time/PomodoroWidget.h"
#include "Widgets/Time/StopwatchWidget.h"
#include "Widgets/Time/TimeContext.h"
#include "Widgets/Time/TimeTileParts.h"
#include "Widgets/Wellness/BreathingWidget.h"
#include "Widgets/Wellness/EyeCareWidget.h"
#include "Widgets/Wellness/HydrationWidget.h"
#include "support/ControllerFixture.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QImage>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct KeptCase {
    const char* kind;
    // With the panel open: what the user sets going on the tile.
    std::function<void(TileView&)> setUp;
    // While the panel is closed: what changes around the tile.
    std::function<void(FakePlatform&)> whileClosed;
    // What the tile shows in the opening picture.
    std::function<void(TileView&)> shows;
    // A tile of the kind built at the opening would look the same (false where a motion of the
    // tile's own runs on in another phase than a new tile's).
    bool likeNew = true;
};

QImage picture(QWidget& view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

class OpeningAfterCollapseTest : public ControllerFixture {
protected:
    const QRect full{0, 0, 536, 358};
    const QRect notch{168, 0, 200, 32};

    NotchContentView* root() const { return controller->contentView(); }
    // The panel opens as on screen: the clock runs first, the body grows from the notch and the
    // content comes in as one picture, taken at the first step.
    void openToFirstFrame()
    {
        controller->ticker()->setActive(true);
        controller->viewModel()->setExpanded(true);
        root()->resize(full.size());
        root()->setBody(notch, full);
        ASSERT_TRUE(root()->isInTransition());
    }
    void finishOpening() { root()->setBody(full, full); }
    void close()
    {
        controller->viewModel()->setExpanded(false);
        root()->setBody(notch, notch);
        controller->ticker()->setActive(false);
        flush();
    }
    // Time passes for everything at once: the wall clock, the steady clock, the scheduled work and
    // the machine's counters.
    void pass(double seconds)
    {
        platform.wallClock->advance(seconds);
        platform.steadyClock->now += seconds;
        platform.systemCounters->uptime += seconds;
        clock.advance(seconds);
        flush();
    }
    // The panel made and shown, with a tile of `kind` alone on its first page.
    void showWithOnly(const QString& kind)
    {
        make();
        controller->show();
        flush();
        GridStore* grid = controller->grid();
        for (const WidgetInstance& instance : grid->instances(0))
            grid->remove(instance.id);
        grid->add(kind, 0);
        flush();
    }
    TileView* tileOf(const QString& kind) const
    {
        if (!root()->gridView())
            return nullptr;
        for (TileView* tile : root()->gridView()->findChildren<TileView*>())
            if (tile->instance() && tile->instance()->kind == kind)
                return tile;
        return nullptr;
    }
};

} // namespace

TEST_F(OpeningAfterCollapseTest, KeptTilesComeInAsNewOnesAndWhatRunsGoesOn)
{
    auto click = [](QAbstractButton* button) {
        ASSERT_NE(button, nullptr);
        button->click();
    };
    const std::vector<KeptCase> cases{
        // The time of the opening, not of the collapse (the minute turns while closed).
        {"clock", {}, {}, {}},
        {"analogclock", {}, {}, {}},
        // Consent is stored: the levels, not "Enable microphone".
        {"audio", {}, {},
         [](TileView& tile) { EXPECT_TRUE(mediaOf(tile.env()).audioLevels->running()); }},
        // No CPU sensor: the machine's thermal state as it is now.
        {"temperature", {}, [](FakePlatform& p) { p.thermalState->state = ThermalState::critical; },
         [](TileView& tile) { EXPECT_EQ(static_cast<TemperatureWidgetView&>(tile).stateText(), "Critical"); }},
        // A busy machine while closed: the first reading starts afresh, as a new reader's does.
        {"system", {}, [](FakePlatform& p) { p.systemCounters->tick(900, 100); },
         [](TileView& tile) { EXPECT_EQ(static_cast<SystemWidgetView&>(tile).snapshot().cpu, 0.0); }},
        {"network", {},
         [](FakePlatform& p) {
             p.systemCounters->iface("eth0").received += 70'000'000;
             p.systemCounters->iface("eth0").sent += 7'000'000;
         },
         [](TileView& tile) {
             const auto& view = static_cast<NetworkWidgetView&>(tile);
             EXPECT_EQ(view.snapshot(), NetSnapshot{});
             EXPECT_EQ(view.history().size(), 1u);
         }},
        // What the user set running went on while closed.
        {"stopwatch", [&](TileView& tile) { click(static_cast<StopwatchView&>(tile).startStopButton()); }, {},
         [](TileView& tile) { EXPECT_EQ(static_cast<StopwatchView&>(tile).elapsedText(), StopwatchView::format(7)); }},
        {"timer", [](TileView& tile) { timeOf(tile.env()).timer->start(5); }, {}, {}},
        {"pomodoro", [&](TileView& tile) { click(static_cast<PomodoroView&>(tile).playPauseButton()); }, {},
         [](TileView& tile) { EXPECT_TRUE(static_cast<PomodoroView&>(tile).cycle().isRunning()); }},
        // (The eye's and the breath's motions run on in the kept tile: they are in another phase
        // than a new tile's.)
        {"eye_care", [](TileView& tile) { static_cast<EyeCareView&>(tile).schedule().toggleTracking(); }, {},
         [](TileView& tile) {
             auto& schedule = static_cast<EyeCareView&>(tile).schedule();
             EXPECT_TRUE(schedule.isTracking());
             EXPECT_NEAR(schedule.shownRemaining(), EyeCareSchedule::kWorkDuration - 7, 0.01);
         },
         false},
        {"breathing", [](TileView& tile) { static_cast<BreathingView&>(tile).machine().toggleBreathing(); }, {},
         [](TileView& tile) { EXPECT_TRUE(static_cast<BreathingView&>(tile).machine().isActive()); }, false},
        {"hydration", [](TileView& tile) { static_cast<HydrationView&>(tile).counter().addGlass(); }, {},
         [](TileView& tile) { EXPECT_EQ(static_cast<HydrationView&>(tile).counter().glasses(), 1); }},
    };
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.kind);
        controller.reset();
        platform.wallClock->set(QDateTime(QDate(2026, 12, 14), QTime(9, 59, 55), platform.wallClock->timeZone()));
        defaults.setBool(AudioLevelStore::kConsentKey, true);
        platform.thermalState->state = ThermalState::nominal;
        platform.systemCounters->iface("eth0");
        platform.systemCounters->tick(100, 900);
        make();
        controller->show();
        flush();
        root()->setTransitionsEnabled(true);
        GridStore* grid = controller->grid();
        for (const WidgetInstance& instance : grid->instances(0))
            grid->remove(instance.id);
        grid->add(QString::fromLatin1(c.kind), 0);
        flush();

        // Open (a new grid), let the tile run a while, set it going, close.
        openToFirstFrame();
        finishOpening();
        TileView* tile = tileOf(QString::fromLatin1(c.kind));
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->isVisible());
        pass(1);
        controller->ticker()->setActive(false); // a tick with the time that passed
        controller->ticker()->setActive(true);
        if (c.setUp)
            c.setUp(*tile);
        close();
        ASSERT_FALSE(tile->isShown()) << "a closed panel's tiles are idle";

        // Closed for a few seconds.
        pass(7);
        if (c.whileClosed)
            c.whileClosed(platform);

        openToFirstFrame();
        ASSERT_EQ(tileOf(QString::fromLatin1(c.kind)), tile) << "the kept tile comes in";
        EXPECT_TRUE(tile->isShown());
        if (c.likeNew) {
            // A tile built now, brought on the same way, shows the same picture.
            QWidget holder;
            QWidget* made = WidgetRegistry::definition(QString::fromLatin1(c.kind))
                                ->makeView(tile->env(), tile->tileSize(), tile->instance(), &holder);
            made->resize(tile->size());
            TileView::bringOn(&holder);
            EXPECT_TRUE(picture(*tile) == picture(*made)) << "the kept tile looks other than a new one";
        }
        if (c.shows)
            c.shows(*tile);
        finishOpening();
        EXPECT_TRUE(tile->isVisible());
    }
}

// Everything a tile opened is part of the open panel and closes with it: an editor opened without
// a parent (which held the keyboard, so typing after the collapse went on changing the title), a
// menu of the tile itself and the tile's menu opened on the panel's window.
TEST_F(OpeningAfterCollapseTest, WhatATileOpenedClosesWithThePanel)
{
    const std::vector<std::pair<const char*, std::function<QWidget*(TileView&)>>> cases{
        {"countdown",
         [](TileView& tile) {
             auto& countdown = static_cast<CountdownView&>(tile);
             countdown.editButton()->click();
             return static_cast<QWidget*>(countdown.editor());
         }},
        {"unit_converter",
         [](TileView& tile) {
             auto* menu = new QMenu(&tile);
             menu->popup(tile.mapToGlobal(QPoint(4, 4)));
             return static_cast<QWidget*>(menu);
         }},
        {"clock",
         [this](TileView& tile) {
             for (QWidget* w = &tile; w; w = w->parentWidget())
                 if (auto* frame = qobject_cast<WidgetTileView*>(w)) {
                     QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), frame->mapToGlobal(QPoint(4, 4)));
                     QCoreApplication::sendEvent(frame, &event);
                     break;
                 }
             for (QMenu* menu : controller->panel()->findChildren<QMenu*>())
                 if (menu->isVisible())
                     return static_cast<QWidget*>(menu);
             return static_cast<QWidget*>(nullptr);
         }},
    };
    for (const auto& [kind, open] : cases) {
        SCOPED_TRACE(kind);
        controller.reset();
        showWithOnly(QString::fromLatin1(kind));
        controller->setExpanded(true);
        flush();
        TileView* tile = tileOf(QString::fromLatin1(kind));
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->isVisible());
        QPointer<QWidget> window = open(*tile);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());

        controller->setExpanded(false);
        flush();
        EXPECT_TRUE(!window || !window->isVisible()) << "left open after the collapse";
    }
}

// A text copied while the panel was closed is read from the clipboard once the opening is over
// and the tile has been drawn on screen, never on the way nor in that frame: reading a copy of
// many megabytes waits for the whole transfer, which held the panel's first opening after a
// large copy. The copy shows right after, at every opening, with a grid built for it or one
// kept from before, and without transitions.
TEST_F(OpeningAfterCollapseTest, TheClipboardIsReadAfterTheOpeningNotOnItsWay)
{
    showWithOnly(QStringLiteral("clipboard"));
    FakeClipboard& clipboard = *platform.clipboard;
    const struct {
        const char* name;
        bool transitions;
    } openings[] = {{"the first, animated", true}, {"a kept grid, animated", true}, {"without transitions", false}};
    for (const auto& opening : openings) {
        SCOPED_TRACE(opening.name);
        root()->setTransitionsEnabled(opening.transitions);
        const QString copied = QStringLiteral("copied before the opening: ") + QString::fromLatin1(opening.name);
        clipboard.copyFromElsewhere(copied);
        const int before = clipboard.reads;
        if (opening.transitions) {
            openToFirstFrame();
            flush(); // frames of the opening come and go
            EXPECT_EQ(clipboard.reads, before) << "read on the way in";
            finishOpening();
        } else {
            controller->viewModel()->setExpanded(true);
            root()->resize(full.size());
            root()->setBody(full, full);
        }
        auto* tile = static_cast<ClipboardView*>(tileOf(QStringLiteral("clipboard")));
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->isVisible());
        flush();
        EXPECT_EQ(clipboard.reads, before) << "read before the tile was drawn on screen";
        // The frame that shows the tile (the test's panel window keeps the notch's size, so the
        // tile is drawn here); the clipboard is read after it, not in it.
        picture(*tile);
        EXPECT_EQ(clipboard.reads, before) << "the frame waited for the clipboard";
        flush();
        EXPECT_EQ(clipboard.reads, before + 1);
        const ClipboardStore* store = desktopOf(tile->env()).clipboard;
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->history().value(0), copied);

        // While open, a new copy is taken at the next tick.
        clipboard.copyFromElsewhere(QStringLiteral("copied while open"));
        controller->ticker()->setActive(false);
        controller->ticker()->setActive(true);
        flush();
        EXPECT_EQ(store->history().value(0), QStringLiteral("copied while open"));
        close();
    }
}

// A tile coming in may be the first in a while to ask the web: the helper process that answers
// starts once the opening has ended, not between its frames.
TEST_F(OpeningAfterCollapseTest, TheWebHelperStartsAfterTheOpeningNotOnItsWay)
{
    showWithOnly(QStringLiteral("weather"));
    WebClient& web = *platform.web;
    root()->setTransitionsEnabled(true);
    openToFirstFrame();
    flush();
    EXPECT_TRUE(web.isStarted()) << "the weather tile asked nothing";
    EXPECT_EQ(web.helperProcessId(), 0) << "the helper started on the way in";
    finishOpening();
    flush();
    EXPECT_NE(web.helperProcessId(), 0);
    EXPECT_TRUE(waitUntil([&] { return !platform.webServer.requests().isEmpty(); }, 10000));
    close();

    // An opening that does not come to rest keeps the requests waiting only so long.
    ::kill(pid_t(web.helperProcessId()), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return web.helperProcessId() == 0; }, 5000));
    const auto asked = platform.webServer.requests().size();
    openToFirstFrame();
    flush();
    EXPECT_EQ(web.helperProcessId(), 0);
    pass(NotchContentView::kWebHoldLimit);
    EXPECT_NE(web.helperProcessId(), 0) << "the requests waited for a motion that never ended";
    EXPECT_TRUE(waitUntil([&] { return platform.webServer.requests().size() > asked; }, 10000));
    finishOpening();
    close();
}
