#pragma once
// Whether the program starts when the user logs in. The desktop keeps the registration; the
// service only switches it and publishes what the desktop reports.
#include <QObject>
#include <memory>

class AutostartBackend;

class AutostartService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)
public:
    // Uses the user's XDG autostart folder and the running program.
    explicit AutostartService(std::shared_ptr<AutostartBackend> backend, QObject* parent = nullptr);
    ~AutostartService() override;

    // True only while the registration is in force.
    bool isEnabled() const { return enabled_; }

    // Registers (unless already in force) or unregisters; a refusal is logged. Afterwards
    // isEnabled() always holds the status read back from the system.
    void setEnabled(bool on);

    // Reads the status again, for the menu and the settings page each time they open, so a
    // change made outside the program shows.
    void refresh();

signals:
    // Sent at every read of the status, also when the value stays: a switch the user flipped
    // returns to the state the system really has.
    void isEnabledChanged(bool enabled);

private:
    bool readStatus() const;
    void publish(bool enabled);

    std::shared_ptr<AutostartBackend> backend_;
    bool enabled_ = false;
};
