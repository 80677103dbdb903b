#include "Platform/Web/WebClient.h"

#include "Platform/Web/FetchProtocol.h"
#include "Platform/Core/Log.h"
#include "Platform/Files/UserDefaults.h"
#include "Platform/Process/Launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMetaObject>
#include <QProcess>
#include <algorithm>

// The requests themselves run in the helper process (helpers/fetch); this side keeps the callers'
// contract: every outcome is delivered on the main thread from the event loop, never from inside
// get() or download(), and a destroyed handle is never called back.

using FetchProtocol::Kind;
using FetchProtocol::Message;

namespace {

const Logger& webLog()
{
    static const Logger log(QStringLiteral("Network"));
    return log;
}

// One request in flight, shared by its handle and the client.
struct Request {
    quint64 id = 0;
    Message message; // what the helper was sent; sent again to a new helper when the last one
                     // ended idle before reading it
    std::function<void(const WebResponse&)> done;
    std::function<void(qint64, qint64)> progress;
    QByteArray body;
    bool tooLarge = false;
    bool download = false;
    bool resent = false;
};

void deliver(const std::shared_ptr<Request>& request, WebResponse response)
{
    if (request->download) {
        // After a failure or an answer that is not 2xx the file goes; only this side removes it.
        if (!response.isSuccessStatus())
            QFile::remove(request->message.filePath);
        response.body.clear();
    }
    request->progress = nullptr;
    if (!request->done)
        return;
    auto done = std::move(request->done);
    request->done = nullptr;
    done(response);
}

} // namespace

struct WebClient::Impl {
    explicit Impl(Options o) : options(std::move(o)) {}
    // The helper (and one dropped but not yet ended) ends with its client; what it was still
    // doing is never delivered.
    ~Impl()
    {
        for (QProcess* process : context.findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
            QObject::disconnect(process, nullptr, nullptr, nullptr);
            process->kill();
            process->waitForFinished(1000);
        }
    }

    bool mayReach(const QUrl& url) const { return !options.mayReach || options.mayReach(url); }

    const Options options;
    QObject context; // owns the helper process; delivers outcomes on a later turn of the event loop
    QProcess* helper = nullptr;
    FetchProtocol::FrameReader reader;
    QHash<quint64, std::shared_ptr<Request>> inFlight;
    quint64 nextId = 1;
    bool started = false;
    bool startFailureLogged = false;
    std::weak_ptr<void> hold; // while it lives, no helper starts (holdStarts)
    QList<std::shared_ptr<Request>> unsent; // in the order they came, waiting for a helper
    qint64 heldKeepMs = 0;    // the longest stay announced while the start was held

    // Delivers `response` to `request` on a later turn of the event loop (unless cancelled first).
    void deliverLater(const std::shared_ptr<Request>& request, const WebResponse& response)
    {
        QMetaObject::invokeMethod(
            &context, [request, response] { deliver(request, response); }, Qt::QueuedConnection);
    }

    static WebResponse failure(const QString& why)
    {
        WebResponse response;
        response.error = why;
        return response;
    }

    void send(const std::shared_ptr<Request>& request)
    {
        started = true;
        inFlight.insert(request->id, request);
        unsent.append(request);
        if (!helper && !hold.expired())
            return; // sent with the others once the hold has gone (startHeld)
        sendUnsent();
    }

    // Writes what has not been sent to the helper, starting one when none runs.
    void sendUnsent()
    {
        if (!helper)
            startHelper();
        const auto requests = std::exchange(unsent, {});
        const qint64 keepMs = std::exchange(heldKeepMs, 0);
        if (!helper)
            return; // it could not start: every request has failed
        for (const auto& request : requests)
            if (inFlight.contains(request->id)) // not cancelled meanwhile
                helper->write(FetchProtocol::encode(request->message));
        if (keepMs > 0)
            keep(keepMs);
    }

    // The helper stays for a request announced within `ms`.
    void keep(qint64 ms)
    {
        if (!helper) {
            if (!hold.expired())
                heldKeepMs = std::max(heldKeepMs, ms);
            return;
        }
        Message m;
        m.kind = Kind::keep;
        m.keepMs = ms;
        helper->write(FetchProtocol::encode(m));
    }

    // The last hold went: the requests that waited for a helper get one, in the order they came.
    void startHeld()
    {
        if (hold.expired() && !unsent.isEmpty())
            sendUnsent();
    }

    void cancel(quint64 id)
    {
        if (!inFlight.remove(id) || !helper)
            return;
        Message m;
        m.kind = Kind::cancel;
        m.id = id;
        helper->write(FetchProtocol::encode(m));
    }

    QString helperPath() const
    {
        if (!options.helperPath.isEmpty())
            return options.helperPath;
        return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ridgelark-fetch"));
    }

    void startHelper()
    {
        auto* process = new QProcess(&context);
        process->setProgram(helperPath());
        // Nothing from a request goes on the command line (it is readable by other users).
        if (options.helperIdleQuitMs > 0)
            process->setArguments({QStringLiteral("--idle-ms"), QString::number(options.helperIdleQuitMs)});
        process->setStandardErrorFile(QProcess::nullDevice());
        reader = {};
        helper = process;
        QObject::connect(process, &QProcess::readyReadStandardOutput, &context, [this, process] { readFrom(process); });
        QObject::connect(process, &QProcess::errorOccurred, &context, [this, process](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart || process != helper)
                return;
            if (!startFailureLogged) {
                startFailureLogged = true;
                webLog().error(QStringLiteral("Cannot start the web helper %1: %2").arg(process->program(), process->errorString()));
            }
            drop(process);
            failAll(QStringLiteral("The web helper could not be started"));
        });
        QObject::connect(process, &QProcess::finished, &context, [this, process](int code, QProcess::ExitStatus status) {
            if (process != helper)
                return;
            readFrom(process);
            if (process != helper) // it answered garbage and is gone already
                return;
            drop(process);
            if (status == QProcess::NormalExit && code == FetchProtocol::kIdleExitCode)
                resendAll();
            else
                failAll(QStringLiteral("The web helper ended unexpectedly"));
        });
        if (!options.launcher) {
            drop(process);
            failAll(QStringLiteral("The web helper could not be started"));
            return;
        }
        options.launcher->start(*process, QIODevice::ReadWrite);
    }

    // Forgets `process` (ending it if it still runs); it is deleted once it has ended.
    void drop(QProcess* process)
    {
        if (helper == process)
            helper = nullptr;
        QObject::disconnect(process, nullptr, &context, nullptr);
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
            return;
        }
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->kill();
    }

    void failAll(const QString& why)
    {
        unsent.clear();
        const auto requests = std::exchange(inFlight, {});
        for (const auto& request : requests)
            deliverLater(request, failure(why));
    }

    // The helper ended idle before it read what was sent last: a new one gets those requests.
    void resendAll()
    {
        const auto requests = std::exchange(inFlight, {});
        for (const auto& request : requests) {
            if (request->resent) {
                deliverLater(request, failure(QStringLiteral("The web helper ended unexpectedly")));
                continue;
            }
            request->resent = true;
            request->body.clear();
            send(request);
        }
    }

    void readFrom(QProcess* process)
    {
        if (process != helper)
            return;
        reader.append(process->readAllStandardOutput());
        while (auto message = reader.next()) {
            handle(*message);
            if (process != helper)
                return;
        }
        if (reader.broken()) {
            drop(process);
            failAll(QStringLiteral("The web helper answered garbage"));
        }
    }

    void handle(const Message& m)
    {
        const auto request = inFlight.value(m.id);
        if (!request)
            return; // cancelled meanwhile
        switch (m.kind) {
        case Kind::body:
            if (request->download || request->tooLarge)
                break;
            if (request->body.size() + m.bytes.size() > request->message.maxBytes) {
                request->tooLarge = true;
                request->body.clear();
            } else {
                request->body += m.bytes;
            }
            break;
        case Kind::progress:
            if (request->progress)
                request->progress(m.received, m.total);
            break;
        case Kind::done: {
            inFlight.remove(m.id);
            WebResponse response;
            if (!m.answered) {
                response.error = m.error.isEmpty() ? QStringLiteral("The request failed") : m.error;
            } else if (request->tooLarge) {
                response.error = QStringLiteral("The answer is larger than %1 MB").arg(request->message.maxBytes / (1024 * 1024));
            } else {
                response.received = true;
                response.status = m.status;
                response.body = std::exchange(request->body, {});
            }
            deliver(request, response);
            break;
        }
        default:
            drop(helper);
            failAll(QStringLiteral("The web helper answered garbage"));
            break;
        }
    }
};

namespace {

class RequestHandle final : public PendingWork {
public:
    RequestHandle(std::shared_ptr<Request> request, std::function<void(quint64)> cancel)
        : request_(std::move(request)), cancel_(std::move(cancel))
    {
    }
    ~RequestHandle() override
    {
        const bool running = static_cast<bool>(request_->done);
        request_->done = nullptr;
        request_->progress = nullptr;
        cancel_(request_->id);
        if (running && request_->download)
            QFile::remove(request_->message.filePath);
    }

private:
    std::shared_ptr<Request> request_;
    std::function<void(quint64)> cancel_;
};

} // namespace

WebClient::WebClient(Options options) : impl_(std::make_shared<Impl>(std::move(options))) {}
WebClient::~WebClient() = default;

bool WebClient::isStarted() const
{
    return impl_->started;
}

QString WebClient::helperPath() const
{
    return impl_->helperPath();
}

std::shared_ptr<void> WebClient::holdStarts()
{
    if (auto held = impl_->hold.lock())
        return held;
    // The hold's end is taken up on a later turn, never inside the code that let it go.
    std::shared_ptr<void> held(impl_.get(), [impl = std::weak_ptr<Impl>(impl_)](void*) {
        if (const auto live = impl.lock())
            QMetaObject::invokeMethod(&live->context, [impl] {
                if (const auto still = impl.lock())
                    still->startHeld();
            }, Qt::QueuedConnection);
    });
    impl_->hold = held;
    return held;
}

qint64 WebClient::helperProcessId() const
{
    return impl_->helper ? impl_->helper->processId() : 0;
}

std::unique_ptr<PendingWork> WebClient::get(const QUrl& url, const WebHeaders& headers,
                                            std::function<void(const WebResponse&)> done)
{
    return get(url, headers, GetOptions{}, std::move(done));
}

std::unique_ptr<PendingWork> WebClient::get(const QUrl& url, const WebHeaders& headers, const GetOptions& options,
                                            std::function<void(const WebResponse&)> done)
{
    auto request = std::make_shared<Request>();
    request->id = impl_->nextId++;
    request->done = std::move(done);
    request->message.kind = Kind::get;
    request->message.id = request->id;
    request->message.url = url;
    request->message.headers = headers;
    request->message.maxBytes = options.maxBytes;
    request->message.anyWebAddress = options.anyWebAddress;
    auto handle = std::make_unique<RequestHandle>(request, [impl = std::weak_ptr<Impl>(impl_)](quint64 id) {
        if (const auto live = impl.lock())
            live->cancel(id);
    });

    if ((!options.anyWebAddress && !WebEndpoint::isAllowedTarget(url)) || !impl_->mayReach(url)) {
        impl_->deliverLater(request, Impl::failure(QStringLiteral("The address is not allowed")));
        return handle;
    }
    impl_->send(request);
    if (options.nextWithin > 0)
        impl_->keep(qint64(std::min(options.nextWithin, 86'400.0) * 1000));
    return handle;
}

std::unique_ptr<PendingWork> WebClient::download(const QUrl& url, const QString& filePath, qint64 maxBytes,
                                                 std::function<void(qint64, qint64)> progress,
                                                 std::function<void(const WebResponse&)> done)
{
    auto request = std::make_shared<Request>();
    request->id = impl_->nextId++;
    request->download = true;
    request->done = std::move(done);
    request->progress = std::move(progress);
    request->message.kind = Kind::download;
    request->message.id = request->id;
    request->message.url = url;
    request->message.filePath = filePath;
    request->message.maxBytes = maxBytes;
    auto handle = std::make_unique<RequestHandle>(request, [impl = std::weak_ptr<Impl>(impl_)](quint64 id) {
        if (const auto live = impl.lock())
            live->cancel(id);
    });

    if (!WebEndpoint::isAllowedTarget(url) || !impl_->mayReach(url)) {
        impl_->deliverLater(request, Impl::failure(QStringLiteral("The address is not allowed")));
        return handle;
    }
    // The file is made here, readable by the user only; the helper fills it.
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        impl_->deliverLater(request, Impl::failure(file.errorString()));
        return handle;
    }
    file.close();
    impl_->send(request);
    return handle;
}

QString WebEndpoint::settingsKey(const QString& service)
{
    return QStringLiteral("ridgelark.endpoint.") + service;
}

QUrl WebEndpoint::base(const UserDefaults* settings, const QString& service, const QString& builtIn)
{
    QString text = settings ? settings->stringForKey(settingsKey(service)).trimmed() : QString();
    if (text.isEmpty())
        text = builtIn;
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text, QUrl::StrictMode);
    return isAllowedBase(url) ? url : QUrl();
}

QUrl WebEndpoint::join(const QUrl& base, const QString& pathAndQuery)
{
    if (base.isEmpty())
        return {};
    const QUrl url(base.toString(QUrl::FullyEncoded) + pathAndQuery, QUrl::StrictMode);
    return url.isValid() && isAllowedTarget(url) ? url : QUrl();
}
