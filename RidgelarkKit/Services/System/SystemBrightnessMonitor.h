#pragma once
#include <QObject>
#include <memory>

class BacklightSource;

// The display's brightness, for the heads-up display. The first reading is taken when the
// monitor is built; later ones when the backlight announces a change, and a reading is assigned
// only when it differs from the held value by more than 0.01. A reading that fails keeps the
// held value. Without a backlight (a desktop) the value is 1.0 from the start, nothing is
// watched and nothing is ever assigned again.
class SystemBrightnessMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(double brightness READ brightness NOTIFY brightnessChanged)
public:
    static constexpr double kThreshold = 0.01;
    static constexpr double kFallback = 1.0;

    explicit SystemBrightnessMonitor(std::shared_ptr<BacklightSource> source, QObject* parent = nullptr);
    ~SystemBrightnessMonitor() override;

    double brightness() const { return brightness_; }

signals:
    void brightnessChanged();

private:
    void poll();
    void assign(double value);

    double brightness_ = 0.5;
    std::shared_ptr<BacklightSource> source_;
};
