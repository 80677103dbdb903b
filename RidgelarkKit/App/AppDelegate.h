#pragma once
#include <QObject>
#include <memory>

class NotchController;
class NotchPanel;
class NotchContainerView;

// Builds the long-lived objects of the shell once the event loop runs.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;
    void applicationDidFinishLaunching();

private:
    std::unique_ptr<NotchPanel> panel_;
    NotchContainerView* container_ = nullptr;
};
