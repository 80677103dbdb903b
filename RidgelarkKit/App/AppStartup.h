#pragma once
#include "Platform/Core/PlatformServices.h"

#include <QObject>
#include <memory>

class NotchController;
class TrayIcon;

// Builds the long-lived objects of the shell once the event loop runs and keeps them for the
// life of the process.
class AppStartup : public QObject {
    Q_OBJECT
public:
    // Starts the program on these facilities (PlatformServices::system() in the
    // program, fakes in tests); `debugSignals` is the diagnostics switch and `traceDetails` the
    // switch of the detail lines (both DebugFlags).
    explicit AppStartup(PlatformServices platform, bool debugSignals = false, bool traceDetails = false);
    ~AppStartup() override;
    void start();
    // A later start on the same profile asked this copy to show itself.
    void openPanel();
    NotchController* notch() const { return notch_.get(); }

private:
    PlatformServices platform_;
    bool debugSignals_ = false;
    bool traceDetails_ = false;
    std::unique_ptr<NotchController> notch_;
    std::unique_ptr<TrayIcon> trayIcon_;
};
