/*
 * Asks for one workflow run of a repository and reports its status, conclusion and commit message.
 * poll() is the way in: it checks the name, holds back a repeat that comes too soon, builds the
 * address and starts the load, whose answer passes through decode() to the caller's function. The
 * time of the last request is kept for the latest repository only, so a different name is asked
 * for at once. Failures are silent, and the caller simply keeps what it had.
 */
#include "Services/Online/GitHubRunPoller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

// The conclusion counts only once the status is "completed". After that anything but "success" is
// a failure, so a cancelled run reads as failed, while a run without a status reads as in
// progress.
GitHubRunPoller::State GitHubRunPoller::Run::state() const
{
    if (status != QLatin1String("completed"))
        return State::inProgress;
    return conclusion == QLatin1String("success") ? State::success : State::failed;
}

GitHubRunPoller::GitHubRunPoller(const UserDefaults* settings, WebClient* web, RefreshCycle::Clock clock)
    : settings_(settings), web_(web), clock_(std::move(clock))
{
}

bool GitHubRunPoller::isValidRepository(const QString& repository)
{
    // "owner/name": the owner of ASCII letters, digits and dashes, the name of those and dots and
    // underscores, neither empty (plain loops: no regular expression engine loads for it).
    const qsizetype slash = repository.indexOf(QLatin1Char('/'));
    // Covers three cases: no slash (-1), a leading one (0) and a trailing one, as in "kit/", where
    // the slash is at 3 and the size is 4.
    if (slash <= 0 || slash == repository.size() - 1)
        return false;
    const auto plain = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    };
    const QStringView owner = QStringView(repository).first(slash);
    const QStringView name = QStringView(repository).sliced(slash + 1);
    if (!std::all_of(owner.begin(), owner.end(), plain))
        return false;
    // A second slash is refused here, since "a/b/c" splits into "a" and "b/c" and a name may not
    // contain one.
    if (!std::all_of(name.begin(), name.end(), [&plain](QChar c) { return plain(c) || c == u'.' || c == u'_'; }))
        return false;
    // Both pass the character test but are relative path segments, which could make the address
    // point at another path.
    return name != QLatin1String(".") && name != QLatin1String("..");
}

QUrl GitHubRunPoller::requestUrl(const QUrl& base, const QString& repository)
{
    if (!isValidRepository(repository))
        return {};
    // The characters a valid repository may contain come through percent-encoding unchanged, so
    // this would matter only if the name check were widened.
    const QString owner = QString::fromLatin1(repository.section(QLatin1Char('/'), 0, 0).toUtf8().toPercentEncoding());
    const QString name = QString::fromLatin1(repository.section(QLatin1Char('/'), 1).toUtf8().toPercentEncoding());
    return WebEndpoint::join(base, QStringLiteral("/repos/") + owner + QLatin1Char('/') + name + QStringLiteral("/actions/runs?per_page=1"));
}

std::optional<GitHubRunPoller::Run> GitHubRunPoller::decode(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // Also catches text that is not JSON, because a failed parse gives a null document.
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue runs = doc.object().value(QStringLiteral("workflow_runs"));
    if (!runs.isArray() || runs.toArray().isEmpty())
        return std::nullopt;
    for (const QJsonValue& element : runs.toArray())
        if (!element.isObject())
            return std::nullopt; // an array of objects is expected throughout
    const QJsonObject first = runs.toArray().first().toObject();
    Run run;
    // Missing or null fields become empty strings instead of failing the decode. A running job
    // with a null conclusion is therefore still a usable Run, and a null "head_commit" just leaves
    // the message empty.
    run.status = first.value(QStringLiteral("status")).toString();
    run.conclusion = first.value(QStringLiteral("conclusion")).toString();
    run.message = first.value(QStringLiteral("head_commit")).toObject().value(QStringLiteral("message")).toString();
    return run;
}

QString GitHubRunPoller::displayName(const QString& repository)
{
    // Works on unchecked text too: "owner/kit/" gives "kit", and "" or "/" gives "Repo".
    const QStringList parts = repository.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QStringLiteral("Repo") : parts.last();
}

QString GitHubRunPoller::stateText(State state)
{
    switch (state) {
    case State::inProgress: return QStringLiteral("In Progress");
    case State::success: return QStringLiteral("Success");
    case State::failed: return QStringLiteral("Failed");
    }
    return {};
}

// True means that a load was started, not that it succeeded; apply is called only for an answer
// that decodes.
bool GitHubRunPoller::poll(const QString& repository, std::function<void(Run)> apply)
{
    if (!web_ || !isValidRepository(repository))
        return false;
    const QDateTime now = clock_();
    if (repository == lastRepository_ && lastAt_) {
        const qint64 ms = lastAt_->msecsTo(now);
        // A negative age means the clock was set back. Such a poll goes ahead, as it would
        // otherwise be held until the clock caught up. The interval is in seconds, hence the
        // factor of 1000.
        if (ms >= 0 && double(ms) < kMinimumInterval * 1000)
            return false;
    }
    const QUrl url = requestUrl(WebEndpoint::base(settings_, QString::fromLatin1(kService), QString::fromLatin1(kBuiltIn)), repository);
    if (url.isEmpty())
        return false;
    // Noted only once a request can be made, but before its outcome is known, so a failed load
    // also waits out the interval before it is tried again.
    lastRepository_ = repository;
    lastAt_ = now;
    load_.start<std::optional<Run>>(
        [web = web_, url](std::function<void(std::optional<Run>)> done) {
            // The tile asks again once the interval has passed, on its next tick: the helper
            // waits for that rather than starting anew every time.
            WebClient::GetOptions options;
            options.nextWithin = kMinimumInterval + kNextPollSlack;
            return web->get(url, {{"User-Agent", "RidgelarkClient/1.0"}}, options,
                            [done = std::move(done)](const WebResponse& response) {
                                done(response.received ? decode(response.body) : std::nullopt);
                            });
        },
        [apply = std::move(apply)](std::optional<Run> run) {
            // Without a decoded run the caller's function is not called, so it needs no case for
            // failure.
            if (run)
                apply(*run);
        });
    return true;
}
