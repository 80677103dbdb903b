#pragma once
// The program's one HTTP client for public web services. The network manager behind it is made on
// the first request, not at start-up. Every request has a 60 s transfer time-out, refuses an
// answer body larger than 2 MB and follows a redirect only when it keeps the scheme and leads to an
// address a base address could have (https, or http on a loopback address).
//
// Base addresses come from settings: "ridgelark.endpoint.<service>" in the preferences store,
// with a built-in https address per service. Tests point them at a server on 127.0.0.1.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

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

    // The process-wide client; its network manager is created on first use.
    static WebClient& shared();

    // Sends one GET with `headers` (nothing else is added). `done` runs once, on the main thread,
    // after the answer or the failure, unless the returned handle was destroyed before. It never
    // runs before get() has returned. A URL that is not an allowed address fails the same way.
    std::unique_ptr<PendingWork> get(const QUrl& url, const WebHeaders& headers,
                                     std::function<void(const WebResponse&)> done);

    // Whether the network manager exists yet (it does after the first request).
    bool isStarted() const;

    ~WebClient();

private:
    WebClient();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

namespace WebEndpoint {
// The settings key of a service's base address: "ridgelark.endpoint.<service>".
QString settingsKey(const QString& service);
// The base address of `service`: the setting in `settings` when it holds a non-empty string, else
// `builtIn` (also without a preferences store); trailing slashes are dropped. Returns an empty QUrl
// when the address is not allowed.
QUrl base(const UserDefaults* settings, const QString& service, const QString& builtIn);
// https with a host, or http with a loopback host (127.0.0.0/8, ::1, "localhost"); no user
// information, query or fragment.
bool isAllowedBase(const QUrl& url);
// Whether `url` may be requested at all: an allowed scheme and host as above (any path or query).
bool isAllowedTarget(const QUrl& url);
// `base` followed by `pathAndQuery` as text, read strictly. Empty when `base` is empty or the
// text does not form a valid URL.
QUrl join(const QUrl& base, const QString& pathAndQuery);
}
