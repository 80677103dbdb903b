#pragma once
#include "Widgets/AppEnvironment.h"

#include <memory>

class AppSettings;
class GridStore;
class LoginItemService;
class NotchViewModel;
class ShelfStore;
class SystemStatusMonitor;
class ThemeStore;
class TickCoordinator;

// Every store, service and monitor of the program, built once in one fixed order. The notch
// controller owns one; the widget render harness builds its own the same way.
struct StoreGraph {
    StoreGraph();
    ~StoreGraph();
    StoreGraph(const StoreGraph&) = delete;
    StoreGraph& operator=(const StoreGraph&) = delete;

    // The shared stores handed to every view.
    AppEnvironment environment() const;

    std::unique_ptr<NotchViewModel> viewModel;
    std::unique_ptr<ThemeStore> theme;
    std::unique_ptr<GridStore> grid;
    std::unique_ptr<TickCoordinator> ticker;
    std::unique_ptr<ShelfStore> shelf;
    std::unique_ptr<LoginItemService> loginItem;
    std::unique_ptr<AppSettings> appSettings;
    std::unique_ptr<SystemStatusMonitor> statusMonitor;
};
