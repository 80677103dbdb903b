#pragma once
// A window system for keyboard focus that lives in memory: the test says which window is active
// and which gets the keys, and reads what keyboard focus asked of it. The requests act as a window
// manager would carry them out (an activated window becomes active and gets the keys).
#include "Platform/WindowSystem/KeyboardFocus.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class FakeFocusWindows final : public FocusWindows {
public:
    Window active = none; // what the window manager reports as active
    Window focus = none;  // the window that gets the keys
    bool xwayland = false;
    std::set<Window> docks;
    // Each request in order, as "activate <name>", "focus <name>" or "remap <name>"; a window is
    // named by `names`, else by its number, and no window is "none".
    QStringList requests;
    std::map<Window, QString> names;

    Window activeWindow() override { return active; }
    Window inputFocus() override { return focus; }
    // The program's windows are numbered from 1000 on, in the order they are first asked about.
    Window windowOf(const QWidget* window) override
    {
        if (!window)
            return none;
        for (const auto& [widget, id] : ours_)
            if (widget.data() == window)
                return id;
        const Window id = 1000 + static_cast<Window>(ours_.size());
        ours_.emplace_back(const_cast<QWidget*>(window), id);
        return id;
    }
    bool isDock(Window window) override { return docks.contains(window); }
    bool throughXWayland() override { return xwayland; }
    void activate(Window window) override
    {
        requests << QStringLiteral("activate ") + nameOf(window);
        active = focus = window;
    }
    void focusDirectly(Window window) override
    {
        requests << QStringLiteral("focus ") + nameOf(window);
        focus = window;
    }
    // The window goes and comes back: the compositor hands the keys to a window X does not see.
    void remap(Window window) override
    {
        requests << QStringLiteral("remap ") + nameOf(window);
        active = focus = none;
    }
    // No window of the fake is a layer surface.
    bool setKeyboardWanted(QWidget*, bool) override { return false; }

    QString nameOf(Window window) const
    {
        if (window == none)
            return QStringLiteral("none");
        const auto it = names.find(window);
        return it != names.end() ? it->second : QString::number(window);
    }

private:
    std::vector<std::pair<QPointer<QWidget>, Window>> ours_;
};

// Keyboard focus over a fake window system, for a test that builds its views' context by hand.
struct FakeKeyboard {
    std::shared_ptr<FakeFocusWindows> windows = std::make_shared<FakeFocusWindows>();
    std::shared_ptr<KeyboardFocus> focus = std::make_shared<KeyboardFocus>(windows);
};
