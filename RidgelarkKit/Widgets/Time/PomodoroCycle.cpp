/*
 * Counts a phase down against an absolute end time and chooses the phase that follows.
 * togglePlay() fixes the end time, updateTime() derives the remainder from it at each timer step,
 * and a remainder of zero or less leads through stop() and sessionFinished() to enter(). A new
 * phase is entered stopped, so the next one waits for togglePlay(). Remaining and total time being
 * equal while stopped is the mark of a phase not begun.
 */
#include "Widgets/Time/PomodoroCycle.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/Sound/SoundPlayer.h"
#include "Platform/Time/WallClock.h"

#include <QRegularExpression>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <locale.h>

QString PomodoroCycle::toString(Mode mode)
{
    switch (mode) {
    case Mode::work: return QStringLiteral("Focus");
    case Mode::shortBreak: return QStringLiteral("Short Break");
    case Mode::longBreak: return QStringLiteral("Long Break");
    }
    return QStringLiteral("Focus");
}

std::optional<PomodoroCycle::Mode> PomodoroCycle::modeFromString(const QString& text)
{
    // The match is exact, so "Focus" is found and "focus" is not.
    for (Mode m : {Mode::work, Mode::shortBreak, Mode::longBreak})
        if (toString(m) == text)
            return m;
    return std::nullopt;
}

PomodoroCycle::PomodoroCycle(WallClock& clock, SoundPlayer* sound, std::optional<WidgetInstance> instance,
                             QObject* parent)
    : QObject(parent), clock_(clock), sound_(sound), instance_(std::move(instance))
{
    // A late or coarse step costs no accuracy, because the remainder comes from the end time and
    // not from counting steps.
    timer_.setInterval(500);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &PomodoroCycle::updateTime);
    // A new tile starts with the focus length its option asks for.
    timeRemaining_ = totalDuration_ = duration(Mode::work);
}

std::optional<double> PomodoroCycle::parseNumber(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // strtod_l skips leading white space by itself, so it has to be refused beforehand.
    if (bytes.isEmpty() || std::isspace(static_cast<unsigned char>(bytes.front())))
        return std::nullopt;
    // A fixed C locale keeps the point as decimal sign whatever locale the process uses; it is
    // made once and kept.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    if (end == bytes.constData() || end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

double PomodoroCycle::minutesOption(const QString& key, double fallback) const
{
    if (!instance_ || !instance_->settings)
        return fallback;
    const auto it = instance_->settings->find(key);
    if (it == instance_->settings->end())
        return fallback;
    const std::optional<double> minutes = parseNumber(it->second);
    // A length no clock can count (infinite, not a number, or seconds beyond 64 bits) counts as
    // no number at all.
    if (!minutes || !CheckedConversion::roundedInt64(*minutes * 60.0))
        return fallback;
    return *minutes;
}

double PomodoroCycle::duration(Mode mode) const
{
    const double focus = minutesOption(QString::fromLatin1(kFocusKey), 25);
    const double pause = minutesOption(QString::fromLatin1(kBreakKey), 5);
    switch (mode) {
    case Mode::work: return focus * 60;
    case Mode::shortBreak: return pause * 60;
    // The long break follows the focus length and not the break option: 30 minutes from a focus of
    // 50 minutes up, otherwise 15.
    case Mode::longBreak: return focus >= 50 ? 1800 : 900;
    }
    return focus * 60;
}

void PomodoroCycle::setInstance(std::optional<WidgetInstance> instance)
{
    const bool notBegun = !isRunning_ && timeRemaining_ == totalDuration_;
    instance_ = std::move(instance);
    // An unchanged length skips enter(), so views get no needless changed().
    if (notBegun && duration(mode_) != totalDuration_)
        enter(mode_);
}

void PomodoroCycle::togglePlay()
{
    if (!isRunning_) {
        const auto ms = CheckedConversion::roundedInt64(timeRemaining_ * 1000.0);
        isRunning_ = true;
        // With 1500 seconds left the end lies 1,500,000 ms ahead. Pausing drops this date and
        // keeps the remainder of the last step, from which the next start sets a new one.
        endDate_ = clock_.now().addMSecs(ms.value_or(0));
        timer_.start();
    } else {
        stop();
    }
    emit changed();
}

void PomodoroCycle::stop()
{
    isRunning_ = false;
    endDate_.reset();
    timer_.stop();
}

void PomodoroCycle::updateTime()
{
    if (!isRunning_ || !endDate_)
        return;
    const double rest = clock_.now().msecsTo(*endDate_) / 1000.0;
    if (rest <= 0) {
        // Stopping first clears the old end date before the next phase is entered; enter() then
        // emits changed(), so this path returns without emitting it again.
        stop();
        sessionFinished();
        return;
    }
    timeRemaining_ = rest;
    emit changed();
}

void PomodoroCycle::enter(Mode next)
{
    mode_ = next;
    timeRemaining_ = totalDuration_ = duration(next);
    emit changed();
}

void PomodoroCycle::sessionFinished()
{
    if (sound_)
        sound_->alert();
    if (mode_ != Mode::work) {
        enter(Mode::work);
        return;
    }
    ++completedSessions_;
    // The count is raised first, so the fourth phase gives 4 % 4 = 0 and the long break. Skipped
    // phases raise it too: if the fourth is skipped, the next long break can come after the
    // eighth.
    enter(completedSessions_ % 4 == 0 ? Mode::longBreak : Mode::shortBreak);
}

void PomodoroCycle::skipSession()
{
    stop();
    if (mode_ != Mode::work) {
        enter(Mode::work);
        return;
    }
    ++completedSessions_;
    enter(Mode::shortBreak);
}

void PomodoroCycle::resetTimer()
{
    stop();
    enter(mode_);
}

QString PomodoroCycle::formatTime() const
{
    // Truncating first stops the rounding from going up: 1499.6 shows as 24:59, not 25:00.
    const auto t = CheckedConversion::roundedInt64(std::trunc(timeRemaining_));
    if (!t)
        return QStringLiteral("--:--");
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(*t / 60), static_cast<long long>(*t % 60));
}

double PomodoroCycle::ringFraction() const
{
    // A focus option of "0" makes the total 0, which must not be divided by.
    return totalDuration_ > 0 ? timeRemaining_ / totalDuration_ : 0;
}

qint64 PomodoroCycle::pickerMinutes(const std::optional<WidgetInstance>& instance, const QString& key, qint64 fallback)
{
    if (!instance || !instance->settings)
        return fallback;
    const auto it = instance->settings->find(key);
    if (it == instance->settings->end())
        return fallback;
    static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    // toLongLong() ignores surrounding white space, so the pattern is what turns " 25" into the
    // fallback.
    if (!integer.match(it->second).hasMatch())
        return fallback;
    bool ok = false;
    const qint64 value = it->second.toLongLong(&ok);
    return ok ? value : fallback;
}

WidgetInstance PomodoroCycle::withOption(WidgetInstance instance, const QString& key, qint64 minutes)
{
    if (!instance.settings)
        instance.settings.emplace();
    (*instance.settings)[key] = QString::number(minutes);
    return instance;
}
