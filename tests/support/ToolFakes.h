#pragma once
// Fakes of the desktop pieces the shelf, launcher, toggles and snapper tiles act through. Each
// records what was asked and answers what the test set; nothing touches the machine.
#include "Platform/Freedesktop/DesktopEntries.h"
#include "Platform/Files/FileActions.h"
#include "Platform/Core/SecureRandom.h"
#include "Platform/Freedesktop/SystemSwitches.h"
#include "Platform/WindowSystem/WindowMover.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class FakeFileActions final : public FileActions {
public:
    QStringList revealed, copied, openedWith;
    bool chooser = false;
    QIcon icon(const QString&) override { return {}; }
    void reveal(const QString& path) override { revealed << path; }
    void copyToClipboard(const QString& path) override { copied << path; }
    bool canOpenWith() override { return chooser; }
    void openWith(const QString& path) override { openedWith << path; }
};

// Entries by path; a path without an entry reads as invalid. Launches are recorded.
class FakeDesktopEntries final : public DesktopEntries {
public:
    QHash<QString, DesktopEntry> entries;
    QStringList launched;
    int reads = 0;
    DesktopEntry read(const QString& path) override
    {
        ++reads;
        return entries.value(path);
    }
    bool launch(const QString& path) override
    {
        launched << path;
        return entries.value(path).valid;
    }
};

// Answers are held until the test releases them with finish(), in the order asked, so a test
// can look at the optimistic state in between.
class FakeSystemSwitches final : public SystemSwitches {
public:
    std::optional<bool> dark = false;  // nullopt: cannot be read
    std::optional<bool> muted = false; // nullopt: cannot be read
    bool writable = true;
    bool writesSucceed = true;
    bool trashEmpties = true;
    std::optional<quint32> nextCookie = 7u;
    QList<quint32> released;
    QStringList calls;

    void holdDisplayAwake(const QString&, QObject* context, Held held) override
    {
        calls << QStringLiteral("hold");
        queue(context, [this, held] { held(nextCookie); });
    }
    void releaseDisplay(quint32 cookie) override { released << cookie; }
    bool darkModeWritable() override { return writable; }
    void readDarkMode(QObject* context, Reading reading) override
    {
        calls << QStringLiteral("readDark");
        queue(context, [this, reading] { reading(dark); });
    }
    void setDarkMode(bool value, QObject* context, Done done) override
    {
        calls << QStringLiteral("setDark");
        queue(context, [this, value, done] {
            if (writesSucceed)
                dark = value;
            done(writesSucceed);
        });
    }
    void readMuted(QObject* context, Reading reading) override
    {
        calls << QStringLiteral("readMuted");
        queue(context, [this, reading] { reading(muted); });
    }
    void setMuted(bool value, QObject* context, Done done) override
    {
        calls << QStringLiteral("setMuted");
        queue(context, [this, value, done] {
            if (writesSucceed)
                muted = value;
            done(writesSucceed);
        });
    }
    void emptyTrash(QObject* context, Done done) override
    {
        calls << QStringLiteral("emptyTrash");
        queue(context, [this, done] { done(trashEmpties); });
    }

    int pending() const { return int(pending_.size()); }
    // Answers everything asked so far and what those answers ask in turn.
    void finish()
    {
        while (!pending_.empty()) {
            auto [context, answer] = pending_.front();
            pending_.erase(pending_.begin());
            if (context)
                answer();
        }
    }

private:
    void queue(QObject* context, std::function<void()> answer) { pending_.push_back({QPointer<QObject>(context), std::move(answer)}); }
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> pending_;
};

class FakeWindowMover final : public WindowMover {
public:
    struct Move {
        uint32_t window;
        QPoint frameTopLeft;
        QSize clientSize;
        bool operator==(const Move&) const = default;
    };
    bool isTrusted = false;
    std::optional<ForeignWindow> active;
    std::optional<int> screenHeight = 1080;
    QList<Move> moves;
    int trustChecks = 0;

    bool trusted() override
    {
        ++trustChecks;
        return isTrusted;
    }
    bool outOfReach = false; // a Wayland program's window is active
    std::optional<ForeignWindow> activeWindow() override { return outOfReach ? std::nullopt : active; }
    bool activeOutOfReach() override { return outOfReach; }
    std::optional<int> firstScreenHeight() override { return screenHeight; }
    void moveResize(uint32_t window, QPoint topLeft, QSize size) override { moves.append({window, topLeft, size}); }
};

// A random source that hands out the given words in turn, from the first again after the last
// (0, 1, 2, ... when none are given).
class FixedRandom final : public RandomSource {
public:
    explicit FixedRandom(std::vector<std::uint64_t> words = {}) : words_(std::move(words)) {}
    std::uint64_t word() override { return words_.empty() ? next_++ : words_[next_++ % words_.size()]; }

private:
    std::vector<std::uint64_t> words_;
    std::uint64_t next_ = 0;
};
