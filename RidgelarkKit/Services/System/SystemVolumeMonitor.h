#pragma once
#include <QObject>
#include <memory>

class OutputVolumeSource;
struct VolumeReading;

// The output volume of the default output, for the heads-up display. Every reading the source
// hands over is assigned (and `volumeChanged` emitted), changed or not; a failed read sends
// nothing, so the last value stays. The first value after connecting is what the machine had
// when the monitor started (or the server came back), not a change the user made:
// `isInitialReading()` tells the two apart.
class SystemVolumeMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(float volume READ volume NOTIFY volumeChanged)
public:
    explicit SystemVolumeMonitor(std::shared_ptr<OutputVolumeSource> source, QObject* parent = nullptr);
    ~SystemVolumeMonitor() override;

    // 0 (silent) to 1 (normal full volume), above 1 for a boosted output; 0 before any reading.
    float volume() const { return volume_; }
    bool isInitialReading() const { return initial_; }

signals:
    void volumeChanged();

private:
    void assign(const VolumeReading& reading);

    float volume_ = 0;
    bool initial_ = true;
    std::shared_ptr<OutputVolumeSource> source_;
};
