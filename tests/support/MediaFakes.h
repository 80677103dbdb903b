#pragma once
// In-memory stand-ins for the media players, the cover reader, the clipboard and the shortcut
// starter. Each answers only what the test put in, and reads nothing from the machine.
#include "Platform/Media/ArtworkFetcher.h"
#include "Platform/WindowSystem/Clipboard.h"
#include "Platform/Media/MediaPlayers.h"
#include "Platform/Process/ScriptRunner.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <deque>
#include <utility>
#include <vector>

class FakeMediaPlayers final : public MediaPlayers {
public:
    std::optional<PlayerReading> current;             // what readCurrent() answers
    QHash<QString, PlayerReading> applications;       // what readApplication() answers, by name
    bool answerLater = false;                         // keep the answers until answerAll()
    int currentReads = 0;
    int applicationReads = 0;
    QStringList sent; // "current:PlayPause", "Spotify:Next", ...

    void readCurrent(Answer done) override
    {
        ++currentReads;
        reply(std::move(done), [this] { return current; });
    }
    void readApplication(const QString& application, Answer done) override
    {
        ++applicationReads;
        reply(std::move(done), [this, application]() -> std::optional<PlayerReading> {
            if (!applications.contains(application))
                return std::nullopt;
            return applications.value(application);
        });
    }
    void sendCurrent(MediaCommand command) override { sent << QStringLiteral("current:") + name(command); }
    void sendApplication(const QString& application, MediaCommand command) override
    {
        sent << application + QLatin1Char(':') + name(command);
    }
    // Answers the kept reads in order, with the values set now.
    void answerAll()
    {
        while (!waiting_.empty()) {
            auto next = std::move(waiting_.front());
            waiting_.pop_front();
            next();
        }
    }
    static QString name(MediaCommand command)
    {
        switch (command) {
        case MediaCommand::playPause: return QStringLiteral("PlayPause");
        case MediaCommand::next: return QStringLiteral("Next");
        case MediaCommand::previous: return QStringLiteral("Previous");
        }
        return {};
    }

private:
    template <typename Value>
    void reply(Answer done, Value value)
    {
        if (!answerLater) {
            done(value());
            return;
        }
        waiting_.push_back([done = std::move(done), value] { done(value()); });
    }
    std::deque<std::function<void()>> waiting_;
};

// Keeps every read until the test answers it.
class FakeArtworkFetcher final : public ArtworkFetcher {
public:
    std::vector<std::pair<QUrl, Done>> pending;
    int fetches = 0;
    void fetch(const QUrl& url, Done done) override
    {
        ++fetches;
        pending.emplace_back(url, std::move(done));
    }
    // Answers the reads of `url` with `bytes` (nullopt: a failed read); false when none waited.
    bool answer(const QUrl& url, std::optional<QByteArray> bytes)
    {
        bool any = false;
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->first == url) {
                auto done = std::move(it->second);
                it = pending.erase(it);
                done(bytes);
                any = true;
            } else {
                ++it;
            }
        }
        return any;
    }
};

class FakeClipboard final : public Clipboard {
public:
    qint64 count = 0;
    ClipboardContent content;
    qint64 changeCount() override { return count; }
    // Answers at once with `content`, or, while `holdReads`, keeps the read until answer().
    void read(QObject* context, ReadDone done) override
    {
        ++reads;
        if (holdReads)
            held.push_back({QPointer<QObject>(context), std::move(done)});
        else
            done(content);
    }
    // Answers the reads kept meanwhile (nullopt: they failed), for readers still there.
    void answer(std::optional<ClipboardContent> answer)
    {
        auto kept = std::move(held);
        held.clear();
        for (auto& [context, done] : kept)
            if (context)
                done(answer);
    }
    void writeText(const QString& text) override
    {
        content = {text, false};
        ++count;
    }
    void writeSecret(const QString& text) override
    {
        content = {text, true};
        ++count;
    }
    // Another program copies (nullopt: content without a plain-text form).
    void copyFromElsewhere(std::optional<QString> text, bool secret = false)
    {
        content = {std::move(text), secret};
        ++count;
    }
    int reads = 0;
    bool holdReads = false;
    std::vector<std::pair<QPointer<QObject>, ReadDone>> held;
};

class FakeScriptRunner final : public ScriptRunner {
public:
    QStringList runs; // "<folder>/<name>" of every run asked for
    bool run(const QString& folder, const QString& name) override
    {
        runs << folder + QLatin1Char('/') + name;
        return isPlainName(name);
    }
};
