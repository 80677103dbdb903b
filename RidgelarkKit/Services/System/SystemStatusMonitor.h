#pragma once
#include <QObject>
#include <functional>
#include <memory>

class DoNotDisturbSource;
class MicrophoneMuteSource;

// Whether the microphone is muted and whether Do Not Disturb is on, for the marks in the panel's
// header. The mute flag follows the sound server's events; Do Not Disturb is read at the start and
// again whenever one of its sources announces a change, so nothing runs while nothing changes.
// Both values are assigned (and their signals emitted) on every reading, changed or not.
class SystemStatusMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY isMutedChanged)
    Q_PROPERTY(bool isDND READ isDND NOTIFY isDNDChanged)
public:
    struct Sources {
        std::shared_ptr<MicrophoneMuteSource> microphone;
        std::shared_ptr<DoNotDisturbSource> doNotDisturb;
    };
    explicit SystemStatusMonitor(Sources sources, QObject* parent = nullptr);
    ~SystemStatusMonitor() override;

    bool isMuted() const { return isMuted_; }
    bool isDND() const { return isDND_; }

signals:
    void isMutedChanged();
    void isDNDChanged();

private:
    void updateDND();
    void setMuted(bool muted);
    void setDND(bool on);

    bool isMuted_ = false;
    bool isDND_ = false;
    Sources sources_;
};
