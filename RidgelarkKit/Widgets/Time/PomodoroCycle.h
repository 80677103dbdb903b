#pragma once
// The pomodoro tile's cycle: focus phases alternating with short breaks, a long break after every
// fourth focus phase that ran out. A placed tile's cycle is kept per instance (`PomodoroCycles`)
// for the life of the process, so it runs on while no view shows it; only the two options
// ("focus" and "break", minutes as text in the tile's settings) are stored, by the settings side.
// Its 0.5 s step timer runs only while a phase runs.
#include "Widgets/Kit/WidgetInstance.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <optional>

class SoundPlayer;
class WallClock;

class PomodoroCycle : public QObject {
    Q_OBJECT
public:
    // The raw value of a mode is its name on the tile.
    enum class Mode { work, shortBreak, longBreak };
    static QString toString(Mode mode);
    static std::optional<Mode> modeFromString(const QString& text);

    static constexpr const char* kFocusKey = "focus";
    static constexpr const char* kBreakKey = "break";

    // Stopped in a focus phase as long as the "focus" option says, no phase done yet. `sound`
    // may be null (nothing is played); the clock must outlive the cycle.
    PomodoroCycle(WallClock& clock, SoundPlayer* sound, std::optional<WidgetInstance> instance,
                  QObject* parent = nullptr);

    double timeRemaining() const { return timeRemaining_; }
    double totalDuration() const { return totalDuration_; }
    bool isRunning() const { return isRunning_; }
    Mode mode() const { return mode_; }
    int completedSessions() const { return completedSessions_; }
    const std::optional<QDateTime>& endDate() const { return endDate_; }
    bool stepTimerActive() const { return timer_.isActive(); }
    // The tile's instance after its options were edited: the lengths change at the next reset,
    // skip or phase end, not in a phase that runs or was paused. A phase not begun yet (stopped
    // and full) takes its new length at once, as a reset would give it.
    void setInstance(std::optional<WidgetInstance> instance);

    // Phase length in seconds after the options read now.
    double duration(Mode mode) const;

    void togglePlay();
    // Ends the phase at once, without sound; a skipped focus phase counts as done but always
    // leads to a short break.
    void skipSession();
    // Stops and refills the current phase.
    void resetTimer();
    // The step: follows the end date while running and ends the phase when it is reached.
    void updateTime();

    // "%02d:%02d" of the whole seconds left (minutes not limited to 59).
    QString formatTime() const;
    // Remaining over total, 0 when the total is not above 0.
    double ringFraction() const;
    // Focus phases done in the current cycle of four (0…3).
    int litDots() const { return completedSessions_ % 4; }

    // An option text as a number: the whole text one C-locale floating-point number (sign, point,
    // exponent, hexadecimal, infinity and not-a-number forms included); nullopt for an empty text,
    // leading white space or anything left over.
    static std::optional<double> parseNumber(const QString& text);
    // The whole minutes a picker shows for an option text: optional sign and digits only, else
    // `fallback`.
    static qint64 pickerMinutes(const std::optional<WidgetInstance>& instance, const QString& key, qint64 fallback);
    // The instance with `key` set to the decimal text of `minutes`, other keys kept.
    static WidgetInstance withOption(WidgetInstance instance, const QString& key, qint64 minutes);

signals:
    // After every change of what the tile shows.
    void changed();

private:
    void sessionFinished();
    void enter(Mode next);
    void stop();
    double minutesOption(const QString& key, double fallback) const;

    WallClock& clock_;
    SoundPlayer* sound_;
    std::optional<WidgetInstance> instance_;
    QTimer timer_;
    double timeRemaining_ = 1500;
    double totalDuration_ = 1500;
    bool isRunning_ = false;
    Mode mode_ = Mode::work;
    int completedSessions_ = 0;
    std::optional<QDateTime> endDate_;
};
