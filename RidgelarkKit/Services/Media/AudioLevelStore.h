#pragma once
#include <QList>
#include <QObject>
#include <memory>
#include <set>
#include <span>

class AudioCapture;
class AudioInput;
class UserDefaults;

// The loudness at the microphone: the last 14 levels (0…1, oldest first), one per 1024-frame
// block of the default input, while a visible tile asks for them.
//
// Linux has no microphone permission for ordinary programs; the user's consent is asked in the
// app instead ("Enable microphone") and kept in the preferences, so it holds across launches.
// A device that cannot be opened counts as denied until the user asks again. While the sound
// server is away the store does not measure; it measures again by itself when the server is back.
//
// Tiles are counted: startIfAuthorized(client) adds a client and starts when allowed, and
// stop(client) removes it; capture ends when the last client has gone.
class AudioLevelStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<double> levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(bool authorized READ authorized NOTIFY authorizedChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    enum class Authorization { notDetermined, denied, authorized };

    static constexpr int kLevelCount = 14;
    static constexpr int kBlockFrames = 1024;
    static constexpr float kGain = 14;
    static inline const QString kConsentKey = QStringLiteral("ridgelark.microphoneConsent");

    AudioLevelStore(UserDefaults& defaults, std::shared_ptr<AudioInput> input, QObject* parent = nullptr);
    ~AudioLevelStore() override;

    const QList<double>& levels() const { return levels_; }
    bool authorized() const { return authorized_; }
    bool running() const { return running_; }
    Authorization authorizationStatus() const;
    int clientCount() const { return int(clients_.size()); }

    // Adds `client` (a shown tile; nullptr adds none) and, when access is granted, starts.
    void startIfAuthorized(const void* client);
    // The user asked for the microphone: records the consent and starts.
    void requestAndStart();
    // Removes `client` (nullptr removes none); the capture stops when no client is left.
    void stop(const void* client);

    // min(rms × 14, 1) of the samples, in single precision; 0 for no samples.
    static double level(std::span<const float> samples);

signals:
    void levelsChanged();
    void authorizedChanged();
    void runningChanged();

private:
    void beginTap();
    void end();
    void push(double level);
    void setAuthorized(bool value);
    void setRunning(bool value);

    UserDefaults& defaults_;
    std::shared_ptr<AudioInput> input_;
    std::unique_ptr<AudioCapture> capture_;
    QList<double> levels_;
    bool authorized_ = false;
    bool running_ = false;
    bool deniedNow_ = false; // the device could not be opened since the last request
    std::set<const void*> clients_;
};
