#pragma once
// The user's short list of daily habits, each checked off at most once a day. One store serves
// every habits tile. The list is kept in the typed defaults under "ridgelark.daily.habits" (a data
// value holding a JSON array) and the day of the last reset under "ridgelark.daily.habits.date";
// the check marks are cleared when the day changes, checked when the store opens and before
// every toggle.
//
// The store reads nothing until open() (the first habits tile calls it). With persisting off (the
// render mode) it still loads and seeds in memory but writes nothing.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class UserDefaults;

struct DailyHabit {
    QUuid id;
    QString title;
    bool done = false;
    bool operator==(const DailyHabit&) const = default;
};

class DailyHabitsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<DailyHabit> habits READ habits NOTIFY habitsChanged)
    Q_PROPERTY(double completion READ completion NOTIFY habitsChanged)
public:
    using Clock = std::function<QDateTime()>;
    static constexpr const char* kKey = "ridgelark.daily.habits";
    static constexpr const char* kDateKey = "ridgelark.daily.habits.date";

    // `clock` gives the present as local time (in the user's zone): its date is the day.
    explicit DailyHabitsStore(UserDefaults& defaults, Clock clock, QObject* parent = nullptr);

    // Loads the list (seeding it when it is absent or unreadable) and clears stale marks; only the
    // first call does anything.
    void open();
    bool isOpen() const { return open_; }
    void setPersisting(bool on) { persisting_ = on; }

    const QList<DailyHabit>& habits() const { return habits_; }
    // Checked habits divided by all habits; 0 for an empty list.
    double completion() const;
    int doneCount() const;

    // Flips the habit's mark after clearing yesterday's marks.
    void toggle(const QUuid& id);
    // Appends an unchecked habit with the trimmed title; a blank title is ignored.
    void add(const QString& title);
    // Removes the habit and writes the list (also when none matched).
    void remove(const QUuid& id);

    // "yyyy-MM-dd" of the date as it stands (a local time gives the local day).
    static QString dayKey(const QDateTime& date);
    static QList<DailyHabit> seeds();
    static QByteArray encode(const QList<DailyHabit>& habits);
    // The whole list, or nullopt when any part of it does not decode.
    static std::optional<QList<DailyHabit>> decode(const QByteArray& bytes);

signals:
    void habitsChanged();

private:
    void assign(QList<DailyHabit> habits);
    void save();
    void load();
    void resetIfNeeded();
    QDateTime now() const;

    UserDefaults& defaults_;
    Clock clock_;
    QList<DailyHabit> habits_;
    bool open_ = false;
    bool persisting_ = true;
};
