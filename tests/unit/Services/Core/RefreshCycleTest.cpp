#include "Services/Core/RefreshCycle.h"

#include "support/LocalHttpServer.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// A load that completes when the test says so; counts cancellations through its handle.
struct ManualLoads {
    std::vector<std::function<void(int)>> completions;
    int cancelled = 0;

    SupersedingLoad::Starter<int> starter()
    {
        return [this](std::function<void(int)> done) {
            completions.push_back(std::move(done));
            struct Handle : PendingWork {
                int* counter;
                explicit Handle(int* c) : counter(c) {}
                ~Handle() override { ++*counter; }
            };
            return std::make_unique<Handle>(&cancelled);
        };
    }
};

} // namespace

TEST(RefreshCycle, DueByAgeAndPresence)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    RefreshCycle cycle(600, [&] { return now; });
    struct Case {
        std::optional<int> ageSeconds; // nullopt: never published
        bool present;
        bool due;
    };
    const Case cases[] = {
        {std::nullopt, false, true}, {std::nullopt, true, true},
        {0, true, false},            {599, true, false},
        {600, true, true},           {601, true, true},
        {599, false, true},          {-5, true, true}, // stamped in the future: the clock went back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ageSeconds ? *c.ageSeconds : -999);
        std::optional<QDateTime> updated;
        if (c.ageSeconds)
            updated = now.addSecs(-*c.ageSeconds);
        EXPECT_EQ(cycle.isDue(updated, c.present), c.due);
    }
}

TEST(SupersedingLoad, OnlyTheLastLoadDeliversAndNeverDuringStart)
{
    ManualLoads loads;
    SupersedingLoad load;
    std::vector<int> delivered;
    load.start<int>(loads.starter(), [&](int v) { delivered.push_back(v); });
    load.start<int>(loads.starter(), [&](int v) { delivered.push_back(v); });
    EXPECT_EQ(loads.cancelled, 1); // the first handle was dropped
    EXPECT_TRUE(load.isRunning());

    loads.completions[1](2);
    loads.completions[0](1); // late answer of the superseded load
    EXPECT_TRUE(delivered.empty()); // delivery waits for the event loop
    spinEventLoop(20);
    EXPECT_EQ(delivered, std::vector<int>{2});
    EXPECT_FALSE(load.isRunning());

    // A load that completes at once is delivered later, like any other.
    load.start<int>([](std::function<void(int)> done) { done(7); return std::unique_ptr<PendingWork>(); },
                    [&](int v) { delivered.push_back(v); });
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(load.isRunning());
    spinEventLoop(20);
    EXPECT_EQ(delivered, (std::vector<int>{2, 7}));
}

TEST(SupersedingLoad, CancelAndDestructionDropTheResult)
{
    ManualLoads loads;
    std::vector<int> delivered;
    {
        SupersedingLoad load;
        load.start<int>(loads.starter(), [&](int v) { delivered.push_back(v); });
        load.cancel();
        EXPECT_FALSE(load.isRunning());
        loads.completions[0](1);
        load.start<int>(loads.starter(), [&](int v) { delivered.push_back(v); });
        loads.completions[1](2); // queued, then the owner goes away
    }
    spinEventLoop(20);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(loads.cancelled, 2);
}
