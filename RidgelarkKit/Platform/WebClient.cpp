/*
 * Runs GET requests inside the process on one lazily made network manager and turns each outcome
 * into a WebResponse. get() checks the address, starts the reply and connects its signals;
 * redirects and body size are checked while data arrives, and the finished handler builds the
 * response. The handle and these handlers share a RequestState, through which destroying the
 * handle silences the callback. The WebEndpoint functions build and check the addresses that
 * callers pass in.
 */
#include "Platform/WebClient.h"

#include "Platform/UserDefaults.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

bool hasAllowedOrigin(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

// Loopback addresses never go through a proxy; everything else follows the desktop's settings.
class LoopbackDirectProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        if (isLoopbackHost(query.peerHostName()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return systemProxyForQuery(query);
    }
};

// An answer with a status line and its whole body arrived; an error status is an answer too.
// Everything else (no connection, time-out, a connection cut halfway) is a transport failure.
bool isHttpAnswer(QNetworkReply* reply)
{
    // Without a status line there is no answer, whatever the error code.
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const int error = reply->error();
    if (error == QNetworkReply::NoError)
        return true;
    // Relies on the enum keeping each group contiguous. A 404 gives ContentNotFoundError, inside
    // the first range; a connection cut after a 200 gives RemoteHostClosedError, outside both, and
    // so fails despite its status.
    const bool contentError = error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError;
    const bool serverError = error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError;
    return contentError || serverError;
}

// What a request's handle and its reply's connections share. The handle clears `done` when it
// is destroyed, so a late signal finds nothing to call.
struct RequestState {
    std::function<void(const WebResponse&)> done;
    // Turns null by itself when the reply is deleted, so the handle can test it at any time.
    QPointer<QNetworkReply> reply;
    QByteArray body;
    QString failure; // set when we abort the reply ourselves
};

void finish(const std::shared_ptr<RequestState>& state, WebResponse response)
{
    if (!state->done)
        return;
    // Moved out before the call, so that a second finish finds nothing and the callback may
    // destroy its own handle while it runs.
    auto done = std::move(state->done);
    state->done = nullptr;
    done(response);
}

class WebRequestHandle final : public PendingWork {
public:
    explicit WebRequestHandle(std::shared_ptr<RequestState> state) : state_(std::move(state)) {}
    ~WebRequestHandle() override
    {
        state_->done = nullptr;
        if (QNetworkReply* reply = state_->reply) {
            // Must come before abort(), which emits finished at once and would otherwise run the
            // handler below during destruction.
            reply->disconnect();
            // A reply that already failed is on its way to finishing; aborting it again only warns.
            if (reply->isRunning() && reply->error() == QNetworkReply::NoError)
                reply->abort();
            reply->deleteLater();
        }
    }

private:
    std::shared_ptr<RequestState> state_;
};

} // namespace

struct WebClient::Impl {
    QObject context; // delivers early failures on a later turn of the event loop
    std::unique_ptr<QNetworkAccessManager> manager;

    QNetworkAccessManager& network()
    {
        if (!manager) {
            manager = std::make_unique<QNetworkAccessManager>();
            // The manager takes ownership of the factory.
            manager->setProxyFactory(new LoopbackDirectProxyFactory);
        }
        return *manager;
    }
};

WebClient::WebClient() : impl_(std::make_unique<Impl>()) {}
WebClient::~WebClient() = default;

WebClient& WebClient::shared()
{
    // Never destroyed: a network manager must not outlive the application object's teardown.
    static WebClient* client = new WebClient;
    return *client;
}

bool WebClient::isStarted() const
{
    // A refused address creates no manager, so it does not count as a start.
    return impl_->manager != nullptr;
}

std::unique_ptr<PendingWork> WebClient::get(const QUrl& url, const WebHeaders& headers,
                                            std::function<void(const WebResponse&)> done)
{
    auto state = std::make_shared<RequestState>();
    state->done = std::move(done);
    auto handle = std::make_unique<WebRequestHandle>(state);

    if (!WebEndpoint::isAllowedTarget(url)) {
        WebResponse response;
        response.error = QStringLiteral("The address is not allowed");
        // Queued so that the callback cannot run before the caller holds the handle. The lambda
        // keeps the state alive; if the handle goes first, finish finds no callback.
        QMetaObject::invokeMethod(
            &impl_->context, [state, response] { finish(state, response); }, Qt::QueuedConnection);
        return handle;
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    // Under this policy a redirect waits until redirectAllowed is emitted, which gives the handler
    // below its chance to refuse.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // A name given twice keeps its last value, because setRawHeader replaces.
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkReply* reply = impl_->network().get(request);
    state->reply = reply;
    const QString scheme = url.scheme().toLower();

    // The reason is stored before the abort because abort() emits finished synchronously, and that
    // handler reads it. A reply that has already failed is left to finish by itself.
    auto abortWith = [state](const QString& why) {
        state->failure = why;
        if (state->reply && state->reply->error() == QNetworkReply::NoError)
            state->reply->abort();
    };

    // Every hop is compared with the scheme first asked for, so https to http is refused even for
    // a loopback target.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [state, scheme, abortWith](const QUrl& target) {
        if (target.scheme().toLower() == scheme && WebEndpoint::isAllowedTarget(target))
            emit state->reply->redirectAllowed();
        else
            abortWith(QStringLiteral("Redirect to another scheme or host refused"));
    });
    // Refuses an announced oversize before its body is read. An answer without Content-Length
    // passes here and is counted as it arrives.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [state, abortWith] {
        const QVariant length = state->reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxBodyBytes)
            abortWith(QStringLiteral("The answer is larger than 2 MB"));
    });
    // The size is tested after appending, so the body can briefly exceed the limit by one read.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [state, abortWith] {
        state->body += state->reply->readAll();
        if (state->body.size() > kMaxBodyBytes) {
            state->body.clear();
            abortWith(QStringLiteral("The answer is larger than 2 MB"));
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [state] {
        QNetworkReply* r = state->reply;
        if (!r)
            return;
        WebResponse response;
        // Our own reason goes first: an aborted reply may already carry a valid status, yet must
        // not pass as an answer.
        if (state->failure.isEmpty() && isHttpAnswer(r)) {
            // An HTTP answer arrived (error statuses count as answers too).
            state->body += r->readAll();
            // The bytes just read have not been through the readyRead check.
            if (state->body.size() > kMaxBodyBytes) {
                response.error = QStringLiteral("The answer is larger than 2 MB");
            } else {
                response.received = true;
                response.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                response.body = std::move(state->body);
            }
        } else {
            response.error = state->failure.isEmpty() ? r->errorString() : state->failure;
        }
        state->body.clear();
        // Deleted later because the reply is still emitting this signal. Clearing the pointer
        // before finish lets the callback destroy the handle without touching the reply again.
        r->deleteLater();
        state->reply = nullptr;
        finish(state, response);
    });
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
    // A setting that is present but not allowed gives an empty QUrl; it does not fall back to
    // builtIn.
    const QUrl url(text, QUrl::StrictMode);
    return isAllowedBase(url) ? url : QUrl();
}

bool WebEndpoint::isAllowedBase(const QUrl& url)
{
    return hasAllowedOrigin(url) && !url.hasQuery() && !url.hasFragment();
}

bool WebEndpoint::isAllowedTarget(const QUrl& url)
{
    return hasAllowedOrigin(url);
}

QUrl WebEndpoint::join(const QUrl& base, const QString& pathAndQuery)
{
    if (base.isEmpty())
        return {};
    // The texts are joined as they stand, so pathAndQuery brings its own leading slash. The result
    // is checked again because the added text can change how the whole address is read.
    const QUrl url(base.toString(QUrl::FullyEncoded) + pathAndQuery, QUrl::StrictMode);
    return url.isValid() && isAllowedTarget(url) ? url : QUrl();
}
