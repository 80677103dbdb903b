#pragma once
// The program's one HTTP client for public web services. The requests run in a helper process
// (ridgelark-fetch, beside the program), started on the first request, not at start-up, so the
// network and TLS libraries never load into the program; the helper ends after a minute with
// nothing to do (or once a request announced as due has not come) and is started again when needed. Every request fails after 60 s without data and
// has a deadline: an answer must arrive in full within 60 s, a download must bring at least
// 1 KB/s over every minute; the error says which limit ended it. A get refuses an answer body
// larger than 2 MB and follows a redirect only when it keeps the scheme and leads to an
// address a base address could have (https, or http on a loopback address).
//
// Base addresses come from settings: "ridgelark.endpoint.<service>" in the preferences store,
// with a built-in https address per service. Tests point them at a server on 127.0.0.1.
#include "Platform/Web/WebAddress.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class Launcher;
class UserDefaults;

// Work still running. Destroying the handle cancels the work; cancelled work never calls back.
class PendingWork {
public:
    virtual ~PendingWork() = default;
};

struct WebResponse {
    // True when an answer arrived in full, whatever its HTTP status; false after a transport
    // failure (no connection, time-out, cut connection, refused redirect, oversized body).
    bool received = false;
    int status = 0;    // the HTTP status; 0 without an answer
    QByteArray body;   // the whole body (empty after a transport failure)
    QString error;     // what went wrong, when nothing was received

    bool isSuccessStatus() const { return received && status >= 200 && status <= 299; }
};

using WebHeaders = QList<QPair<QByteArray, QByteArray>>;

class WebClient {
public:
    static constexpr int kTransferTimeoutMs = 60'000;
    static constexpr qint64 kMaxBodyBytes = 2 * 1024 * 1024;

    // Where the helper is and how long it stays. An empty path: "ridgelark-fetch" beside the
    // running program; an idle time of 0: the helper's own minute. `mayReach`, when set, is asked
    // about every address before its request leaves; a request it refuses fails as an address
    // that is not allowed, and no helper starts for it. `launcher` starts the helper (without
    // one, every request fails as a helper that could not be started).
    struct Options {
        QString helperPath;
        int helperIdleQuitMs = 0;
        std::function<bool(const QUrl&)> mayReach;
        std::shared_ptr<Launcher> launcher;
    };

    // The helper process is started on the first request. Destroying the client ends its helper;
    // handles still held cancel nothing and are never called back.
    explicit WebClient(Options options);

    // What a GET may do beyond the defaults. `maxBytes` replaces the 2 MB cap. `anyWebAddress`
    // reads any http(s) address with a host (for pictures that other programs name) and follows
    // every redirect that does not go from https to http.
    // `nextWithin` (seconds, 0: none) announces the caller's next request, due within that time
    // (a refresh cadence): the helper stays for it rather than ending idle and starting again, and
    // still ends once that time has passed with nothing asked.
    struct GetOptions {
        qint64 maxBytes = kMaxBodyBytes;
        bool anyWebAddress = false;
        double nextWithin = 0;
    };

    // Sends one GET with `headers` (nothing else is added). `done` runs once, on the main thread,
    // after the answer or the failure, unless the returned handle was destroyed before. It never
    // runs before get() has returned. A URL that is not an allowed address fails the same way.
    std::unique_ptr<PendingWork> get(const QUrl& url, const WebHeaders& headers,
                                     std::function<void(const WebResponse&)> done);
    std::unique_ptr<PendingWork> get(const QUrl& url, const WebHeaders& headers, const GetOptions& options,
                                     std::function<void(const WebResponse&)> done);

    // Downloads `url` into the file at `filePath` (created or truncated, readable by the user only),
    // writing the body as it arrives instead of keeping it: for files too large for an API answer.
    // The body may be at most `maxBytes`; a larger one (announced or received) fails the download.
    // A body shorter than its Content-Length fails too. `progress` runs with the bytes received so
    // far and the announced total (-1 when unknown). `done` runs once as for get(), with an empty
    // body; after a failure or an answer that is not 2xx the file has been removed. Destroying the
    // handle cancels the download and removes the file.
    std::unique_ptr<PendingWork> download(const QUrl& url, const QString& filePath, qint64 maxBytes,
                                          std::function<void(qint64 received, qint64 total)> progress,
                                          std::function<void(const WebResponse&)> done);

    // Whether a request has been made yet.
    bool isStarted() const;

    // While the returned hold (or a copy) lives, no helper is started: a request that needs one
    // waits, and the helper starts on the turn of the event loop after the last hold went.
    // Requests to a helper that runs go on at once. For moments that must not wait for a new
    // process (the panel's motion); a hold that outlives the client does nothing.
    std::shared_ptr<void> holdStarts();

    // The helper program this client starts.
    QString helperPath() const;
    // The process id of the running helper, 0 when none runs (tests).
    qint64 helperProcessId() const;

    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_; // shared with the handles, which hold it weakly
};

namespace WebEndpoint {
// The settings key of a service's base address: "ridgelark.endpoint.<service>".
QString settingsKey(const QString& service);
// The base address of `service`: the setting in `settings` when it holds a non-empty string, else
// `builtIn` (also without a preferences store); trailing slashes are dropped. Returns an empty QUrl
// when the address is not allowed.
QUrl base(const UserDefaults* settings, const QString& service, const QString& builtIn);
// isAllowedBase() and isAllowedTarget(): see Platform/Web/WebAddress.h.
// `base` followed by `pathAndQuery` as text, read strictly. Empty when `base` is empty or the
// text does not form a valid URL.
QUrl join(const QUrl& base, const QString& pathAndQuery);
}
