#pragma once
// The latest workflow run of one repository on the code-hosting service's REST interface, for the
// Actions status tile. A tile owns one poller: at most one request is in flight (a newer one
// aborts the older, whose answer is dropped) and a repository is asked at most once every 60 s,
// however often the tile's triggers fire. Failures are silent.
#include "Services/Core/RefreshCycle.h"

#include <QString>
#include <QUrl>
#include <optional>

class UserDefaults;
class WebClient;

class GitHubRunPoller {
public:
    static constexpr const char* kService = "github";
    static constexpr const char* kBuiltIn = "https://api.github.com";
    static constexpr const char* kRepositoryKey = "ridgelark.github.repo";
    static constexpr const char* kDefaultRepository = "python/cpython";
    static constexpr double kMinimumInterval = 60;
    // How late after the interval the next poll may come (the tile polls on its ticks).
    static constexpr double kNextPollSlack = 5;

    enum class State { inProgress, success, failed };
    struct Run {
        QString status;     // empty when missing or not a string
        QString conclusion; // empty when missing, null or not a string
        QString message;    // the head commit's message; empty when missing
        bool operator==(const Run&) const = default;
        State state() const;
    };

    // `settings` (may be null: the built-in address) holds the service's endpoint setting; `web`
    // asks the service (null: no poll goes out). Both must outlive the poller.
    GitHubRunPoller(const UserDefaults* settings, WebClient* web, RefreshCycle::Clock clock);

    // "owner/name" of letters, digits and "-" / letters, digits, ".", "_" and "-"; a name of only
    // dots is refused.
    static bool isValidRepository(const QString& repository);
    // base + "/repos/<owner>/<name>/actions/runs?per_page=1" with each part percent-encoded; empty
    // for an invalid repository.
    static QUrl requestUrl(const QUrl& base, const QString& repository);
    // The first run of the answer; nullopt for anything but an object with a non-empty
    // "workflow_runs" array whose first element is an object.
    static std::optional<Run> decode(const QByteArray& body);
    // The header's text: the last non-empty part of the repository split at "/", else "Repo".
    static QString displayName(const QString& repository);
    static QString stateText(State state);

    // Asks for the latest run of `repository` unless it is invalid or was asked less than 60 s ago
    // (an answer then arrives through `apply`, on the main thread). Returns whether a request went out.
    bool poll(const QString& repository, std::function<void(Run)> apply);
    // Forgets the last request time, so the next poll asks at once (after the repository was saved).
    void resetInterval() { lastAt_.reset(); }
    bool isRunning() const { return load_.isRunning(); }

private:
    const UserDefaults* settings_;
    WebClient* web_;
    RefreshCycle::Clock clock_;
    SupersedingLoad load_;
    QString lastRepository_;
    std::optional<QDateTime> lastAt_;
};
