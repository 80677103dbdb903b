#pragma once
// In-memory stand-ins for the desktop: screens, pointer, window list and a manual clock.
#include "Platform/WindowSystem/Pointer.h"
#include "Platform/Time/Scheduler.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class FakeScreens final : public ScreenSource {
public:
    std::vector<ScreenDescriptor> list;
    std::optional<int> mainIndex = 0;
    // Off screen by default, as the tests draw; true takes the path of a real desktop (panel
    // motion, content transitions, raising, the tray item).
    bool display = false;
    bool hasDisplay() const override { return display; }
    // False: a compositor places the windows (Qt's Wayland platform).
    bool placing = true;
    bool placesWindows() const override { return placing; }
    std::vector<ScreenDescriptor> screens() const override { return list; }
    std::optional<ScreenDescriptor> mainScreen() const override
    {
        if (!mainIndex || *mainIndex >= static_cast<int>(list.size()))
            return std::nullopt;
        return list[static_cast<size_t>(*mainIndex)];
    }
    void followChanges(QObject* context, std::function<void()> changed) override
    {
        followers.push_back({QPointer<QObject>(context), std::move(changed)});
    }
    // Tells the followers that the screens changed (after the test changed `list`).
    void announceChange()
    {
        for (auto& [context, changed] : followers)
            if (context)
                changed();
    }
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> followers;
    // A plain screen of the given size with the main screen's origin.
    static ScreenDescriptor plain(double w = 1920, double h = 1080, double menuBar = 0, const QString& name = "Fake");
    // A screen with a camera housing of width `notchW` and height `inset`.
    static ScreenDescriptor notched(double notchW, double inset, double w = 1512, double h = 982);
};

class FakePointer final : public PointerSource {
public:
    QPointF at;
    bool pressed = false;
    bool away = false;
    QPointF location() const override { return at; }
    bool anyButtonPressed() const override { return pressed; }
    bool awayFromOurWindows() const override { return away; }
    std::optional<bool> over; // what the platform says, where it says it (Wayland)
    std::optional<bool> overOurWindows() const override { return over; }
};

class FakeWindows final : public WindowList {
public:
    std::vector<AppWindowInfo> list;
    std::vector<AppWindowInfo> windows() const override { return list; }
};

// Time moves only when the test says so.
class ManualScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledWork> after(double seconds, std::function<void()> work) override;
    std::unique_ptr<ScheduledWork> every(double seconds, std::function<void()> work) override;
    // Moves the clock forward, running every piece of work that comes due, in time order.
    void advance(double seconds);
    double now() const { return now_; }
    int pending() const;

private:
    struct Entry {
        double due;
        double period; // 0 for one-shot
        std::function<void()> work;
        bool cancelled = false;
    };
    friend class ManualWork;
    double now_ = 0;
    std::map<long long, std::shared_ptr<Entry>> entries_;
    long long nextId_ = 0;
};
