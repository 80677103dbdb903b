#pragma once
#include <QObject>
#include <memory>

class NotchController;
class StatusBarController;

// Builds the long-lived objects of the shell once the event loop runs and keeps them for the
// life of the process.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;
    void applicationDidFinishLaunching();
    // A later start on the same profile asked this copy to show itself.
    void openPanel();
    NotchController* notch() const { return notch_.get(); }

private:
    std::unique_ptr<NotchController> notch_;
    std::unique_ptr<StatusBarController> statusBar_;
};
