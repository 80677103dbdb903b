#pragma once
// The one countdown of the program: a title and the moment counted down to. Both are kept in the
// user defaults from the first edit on, always written together; until then every start counts
// down to the next New Year afresh.
#include <QDateTime>
#include <QTimeZone>
#include <QObject>
#include <QString>

class UserDefaults;
class WallClock;

class CountdownStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QDateTime target READ target WRITE setTarget NOTIFY targetChanged)

public:
    static constexpr const char* kTitleKey = "ridgelark.countdown.title";
    static constexpr const char* kTargetKey = "ridgelark.countdown.target";

    // Reads both values; writes nothing. A stored target is used only when it is a finite number
    // of seconds since 1970 that lands in the years 1 to 9999; otherwise the default target.
    CountdownStore(UserDefaults& defaults, WallClock& clock, QObject* parent = nullptr);

    const QString& title() const { return title_; }
    const QDateTime& target() const { return target_; }
    // The zone the user's local time is in (the clock's), for editing the target.
    QTimeZone localZone() const;
    // Each setter publishes the value and then saves both values, also when it is unchanged.
    void setTitle(const QString& title);
    void setTarget(const QDateTime& target);

    // Midnight in `zone` at the start of 1 January of the year after `now`'s there; `now` + 30 days
    // when no such date exists.
    static QDateTime defaultTarget(const QDateTime& now, const QTimeZone& zone);

signals:
    void titleChanged();
    void targetChanged();

private:
    void save();

    UserDefaults& defaults_;
    const WallClock& clock_;
    QString title_;
    QDateTime target_;
};
