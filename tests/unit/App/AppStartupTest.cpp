/*
 * Runs the program's start on fake services and checks what it logs and how the panel then
 * behaves. Each test sets up the screens, and where needed the defaults and the pointer, before it
 * builds AppStartup and calls start(); only then does it reach the panel through notch(). No event
 * loop runs: posted events are delivered by hand, and time passes only when the fake clock is
 * advanced. LogCapture is made before AppStartup so that it holds the lines of the start.
 */
#include "App/AppStartup.h"
#include "App/RidgelarkApp.h"
#include "Notch/NotchContainerView.h"
#include "Notch/NotchContentView.h"
#include "Notch/NotchController.h"
#include "Notch/NotchHeaderView.h"
#include "Notch/NotchViewModel.h"
#include "Platform/Core/Log.h"
#include "Platform/Files/UserDefaults.h"
#include "support/FakePlatform.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

TEST(AppStartup, LogsTheLaunchLineWithTheVersion)
{
    FakePlatform platform;
    platform.screens.list = {FakeScreens::plain()};
    LogCapture log;
    AppStartup startup(platform.services());
    startup.start();
    const QString expected = QStringLiteral("Ridgelark %1 launched").arg(RidgelarkApp::versionString());
    EXPECT_TRUE(log.contains(expected, "app")) << log.messages().join("\n").toStdString();
}

// The trace's lines are a contract: the start-up lines come first, in this order, and the
// header's page controls trace nothing. The detail lines that checks wait for ("Panel frame
// settled", "Page shown") come only with their own switch, and never before the start-up lines.
TEST(AppStartup, TraceKeepsItsLinesAndTheDetailsTheirSwitch)
{
    // Both rounds do the same steps with a new data folder, platform and log, so that only the
    // switch can explain a difference in the lines.
    for (const bool details : {false, true}) {
        SCOPED_TRACE(details ? "details on" : "details off");
        QTemporaryDir data;
        FakePlatform platform;
        platform.dataFolder = data.path();
        platform.screens.list = {FakeScreens::plain(1920, 1080, 25)};
        platform.defaults->setBool("ridgelark.onboardingCompleted", true);
        LogCapture log;
        {
            // Lives in its own block so that it is destroyed before the log is read for the last
            // time; lines written while it closes are checked too.
            AppStartup startup(platform.services(), /*debugSignals=*/true, details);
            startup.start();
            NotchController* controller = startup.notch();
            ASSERT_NE(controller, nullptr);
            const QStringList atStart = log.messages();
            const QStringList startLines = {"Repositioned on ", "Notch panel ordered front", "Debug signal controls ready"};
            QList<qsizetype> at;
            for (const QString& line : startLines) {
                const auto it = std::find_if(atStart.begin(), atStart.end(), [&](const QString& l) { return l.startsWith(line); });
                // A missing line is noted as -1, so the one comparison below covers both presence
                // and order: positions 0, -1, 5 fail just as 3, 1, 5 do.
                at << (it == atStart.end() ? -1 : it - atStart.begin());
            }
            EXPECT_TRUE(at[0] >= 0 && at[0] < at[1] && at[1] < at[2]) << atStart.join("\n").toStdString();
            // Holds in both rounds: even with details on, start() itself must not log this line.
            EXPECT_TRUE(atStart.filter("Panel frame settled").isEmpty()) << "the first placement is no detail";

            // The header's add-page button and page dots, then a swipe.
            controller->setExpanded(true);
            QCoreApplication::sendPostedEvents();
            auto* header = qobject_cast<NotchHeaderView*>(controller->contentView()->headerView());
            ASSERT_NE(header, nullptr);
            // Sends a press and a release to the middle of a rectangle in the header's own
            // coordinates, then delivers what they posted.
            auto click = [&](const QRectF& r) {
                const QPointF p = r.center();
                QMouseEvent press(QEvent::MouseButtonPress, p, header->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QMouseEvent release(QEvent::MouseButtonRelease, p, header->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(header, &press);
                QCoreApplication::sendEvent(header, &release);
                QCoreApplication::sendPostedEvents();
                // Fetched again after the events have run, so that the next click does not use a
                // header the content view has since replaced.
                header = qobject_cast<NotchHeaderView*>(controller->contentView()->headerView());
            };
            click(header->leftLayout().addPage);
            ASSERT_EQ(controller->viewModel()->currentPage(), 1);
            click(header->leftLayout().pageDots[0]);
            ASSERT_EQ(controller->viewModel()->currentPage(), 0);
            EXPECT_TRUE(log.messages().filter("Page ->").isEmpty()) << log.messages().join("\n").toStdString();
            emit controller->container()->swipedLeft();
            // Joined into one text, so that a second "Page ->" line would fail the test as surely
            // as a missing one.
            EXPECT_EQ(log.messages().filter("Page ->").join(" | ").toStdString(), "Page -> 1/1");
            controller->setExpanded(false);
            QCoreApplication::sendPostedEvents();
        }
        const QStringList lines = log.messages();
        EXPECT_EQ(lines.filter("Panel frame settled").isEmpty(), !details) << lines.join("\n").toStdString();
        // One line for each page change above: the add button leads to page 1, the first dot back
        // to 0, the swipe to 1 again. With details off, the joined text must be empty.
        EXPECT_EQ(lines.filter(QRegularExpression("^Page shown ")).join(" | ").toStdString(),
                  details ? "Page shown 1/1 | Page shown 0/1 | Page shown 1/1" : "");
    }
    ::signal(SIGUSR1, SIG_IGN);
    ::signal(SIGUSR2, SIG_IGN);
}

// A second start of the program opens the panel pinned, as the tray's entry does: the pointer is
// elsewhere (on the terminal or launcher that started it), and the panel stays open until it is
// closed, each time it is asked.
TEST(AppStartup, ASecondStartOpensThePanelPinned)
{
    QTemporaryDir data;
    FakePlatform platform;
    platform.dataFolder = data.path();
    platform.screens.list = {FakeScreens::plain(1920, 1080, 25)};
    platform.defaults->setBool("ridgelark.onboardingCompleted", true);
    platform.pointer.away = true;
    AppStartup startup(platform.services());
    startup.start();
    NotchController* controller = startup.notch();
    ASSERT_NE(controller, nullptr);
    // Moves the fake clock first and then delivers posted events, so that work posted by timers
    // that came due is done before the next step.
    const auto step = [&](double seconds) {
        platform.clock.advance(seconds);
        QCoreApplication::sendPostedEvents();
    };
    // The second round shows that closing the panel does not use up the pin: asking again must pin
    // it again.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        startup.openPanel();
        QCoreApplication::sendPostedEvents();
        // Tells the controller that the pointer has left, which must not close a pinned panel even
        // after the four steps below.
        controller->handleExit();
        for (int i = 0; i < 4; ++i)
            step(NotchController::kHoverPollInterval); // the hover poll and the collapse delay
        EXPECT_TRUE(controller->viewModel()->isExpanded());
        EXPECT_TRUE(controller->viewModel()->isPinned());
        controller->requestClose();
        // An assertion that stops the test, since a panel still open here would let the second
        // round pass without openPanel() doing anything.
        ASSERT_FALSE(controller->viewModel()->isExpanded());
    }
}
