#pragma once
#include <QObject>
#include <memory>

class NotchController;

// Builds the long-lived objects of the shell once the event loop runs and keeps them for the
// life of the process.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;
    void applicationDidFinishLaunching();
    NotchController* notch() const { return notch_.get(); }

private:
    std::unique_ptr<NotchController> notch_;
};
