// ridgelark-fetch: the program's web requests, in a process of their own, so that the network and
// TLS libraries never load into the long-running program. Started by WebClient on its first
// request; reads requests from standard input and writes answers to standard output (see
// Platform/Web/FetchProtocol.h). Serves any number of requests at once. Ends when its standard input
// closes, when the program ends, or after a minute with nothing in flight.
#include "Platform/Web/FetchProtocol.h"
#include "Platform/Web/WebAddress.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using FetchProtocol::Kind;
using FetchProtocol::Message;

constexpr int kTransferTimeoutMs = 60'000;
// Every answer must arrive in full within this long; a download instead must keep up at least
// kMinDownloadBytesPerSecond over each such span.
constexpr int kDeadlineMs = 60'000;
constexpr qint64 kMinDownloadBytesPerSecond = 1024;
// What a reply keeps of the body before we read it: past this the network stops being read, so a
// body that arrives faster than it is written costs no more than this.
constexpr qint64 kReadBufferBytes = 256 * 1024;

QString secondsText(int ms)
{
    return QString::number(ms / 1000.0);
}

// How long the desktop's proxy answer for one address is used before it is asked again, and how
// many answers are kept at most.
constexpr int kProxyAnswerMs = 30'000;
constexpr qsizetype kProxyAnswersKept = 64;

// Loopback addresses never go through a proxy; everything else follows the desktop's settings.
// The desktop's answer comes from a lookup in a thread of its own that reads its settings anew each
// time, and the online tiles ask the same addresses at every opening of the panel: an answer is
// used again for kProxyAnswerMs, so a change of the settings reaches the requests after that long.
class LoopbackDirectProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        if (WebEndpoint::isLoopbackHost(query.peerHostName()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        const QString key = QString::number(int(query.queryType())) + u'|' + query.protocolTag() + u'|' +
                            query.url().toString() + u'|' + query.peerHostName() + u'|' +
                            QString::number(query.peerPort());
        {
            const QMutexLocker lock(&mutex_);
            const auto known = answers_.constFind(key);
            if (known != answers_.cend() && !known->until.hasExpired())
                return known->proxies;
        }
        QList<QNetworkProxy> proxies = systemProxyForQuery(query);
        const QMutexLocker lock(&mutex_);
        if (answers_.size() >= kProxyAnswersKept)
            answers_.clear();
        answers_.insert(key, Answer{proxies, QDeadlineTimer(kProxyAnswerMs)});
        return proxies;
    }

private:
    struct Answer {
        QList<QNetworkProxy> proxies;
        QDeadlineTimer until;
    };
    // Asked from the network's threads as well as from the main one.
    QMutex mutex_;
    QHash<QString, Answer> answers_;
};

// An answer with a status line and its whole body arrived; an error status is an answer too.
// Everything else (no connection, time-out, a connection cut halfway) is a transport failure.
bool isHttpAnswer(QNetworkReply* reply)
{
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const int error = reply->error();
    if (error == QNetworkReply::NoError)
        return true;
    const bool contentError = error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError;
    const bool serverError = error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError;
    return contentError || serverError;
}

QString tooLargeText(qint64 maxBytes, bool download)
{
    return (download ? QStringLiteral("The download is larger than %1 MB") : QStringLiteral("The answer is larger than %1 MB"))
        .arg(maxBytes / (1024 * 1024));
}

void writeAll(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::_Exit(3); // the program is gone
        data += n;
        left -= n;
    }
}

void send(const Message& m)
{
    writeAll(FetchProtocol::encode(m));
}

void sendDone(quint64 id, bool answered, int status, const QString& error)
{
    Message m;
    m.kind = Kind::done;
    m.id = id;
    m.answered = answered;
    m.status = status;
    m.error = error;
    send(m);
}

struct Transfer {
    bool download = false;
    qint64 maxBytes = 0;
    QPointer<QNetworkReply> reply;
    QString failure; // set when we abort the reply ourselves
    qint64 bodyBytes = 0;
    QFile file;
    QTimer deadline;               // a get: the whole answer's; a download: one span of the rate check
    qint64 bytesAtSpanStart = 0;   // a download: bodyBytes when the current span began
};

class FetchServer : public QObject {
public:
    FetchServer(int idleQuitMs, int deadlineMs) : idleQuitMs_(idleQuitMs), deadlineMs_(deadlineMs)
    {
        network_.setProxyFactory(new LoopbackDirectProxyFactory);
        ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input_, &QSocketNotifier::activated, this, [this] { readInput(); });
        idle_.setSingleShot(true);
        idle_.setInterval(idleQuitMs);
        connect(&idle_, &QTimer::timeout, this, [this] {
            // Nothing more is read: whatever the program sends from now on, it sends again to the
            // next helper, as this one ends with the idle exit code.
            input_->setEnabled(false);
            QCoreApplication::exit(FetchProtocol::kIdleExitCode);
        });
        idle_.start();
    }

    ~FetchServer() override
    {
        for (quint64 id : transfers_.keys())
            cancel(id);
    }

private:
    void readInput()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n <= 0) { // the program closed our input or is gone
                input_->setEnabled(false);
                QCoreApplication::exit(0);
                return;
            }
            reader_.append(QByteArray(buffer, n));
        }
        while (auto message = reader_.next())
            handle(*message);
        if (reader_.broken())
            QCoreApplication::exit(2);
    }

    void handle(const Message& m)
    {
        switch (m.kind) {
        case Kind::get:
            startGet(m);
            break;
        case Kind::download:
            startDownload(m);
            break;
        case Kind::cancel:
            cancel(m.id);
            break;
        case Kind::keep:
            // A request is due within this time: the idle time waits for it.
            if (m.keepMs > 0 && (keepUntil_.hasExpired() || keepUntil_.remainingTime() < m.keepMs))
                keepUntil_.setRemainingTime(std::min<qint64>(m.keepMs, 24 * 3600 * 1000));
            break;
        default:
            break;
        }
        if (transfers_.isEmpty())
            startIdle();
        else
            idle_.stop();
    }

    // Ends the helper after its idle time, or when the request a keep message announced is
    // overdue, whichever comes later.
    void startIdle()
    {
        const qint64 kept = keepUntil_.hasExpired() ? 0 : keepUntil_.remainingTime();
        idle_.start(int(std::max<qint64>(idleQuitMs_, kept)));
    }

    Transfer* add(quint64 id)
    {
        cancel(id); // an id is never reused; should it be, the old transfer goes
        auto* t = new Transfer;
        transfers_.insert(id, t);
        return t;
    }

    void cancel(quint64 id)
    {
        Transfer* t = transfers_.take(id);
        if (!t)
            return;
        if (QNetworkReply* reply = t->reply) {
            reply->disconnect();
            if (reply->isRunning() && reply->error() == QNetworkReply::NoError)
                reply->abort();
            reply->deleteLater();
        }
        delete t; // closes a download's file; the program removes it
    }

    // Ends transfer `id` with its outcome and forgets it.
    void finish(quint64 id, bool answered, int status, const QString& error)
    {
        Transfer* t = transfers_.take(id);
        if (!t)
            return;
        if (t->reply)
            t->reply->deleteLater();
        // A download's file is closed here; after a failure or an answer that is not 2xx the
        // program removes it (it alone does, so that a new download to the same path is safe).
        delete t;
        sendDone(id, answered, status, error);
        if (transfers_.isEmpty())
            startIdle();
    }

    // A get ends when its answer has not arrived in full by the deadline; a download when less
    // than the minimum rate arrived over a span of that length. (The transfer time-out alone
    // only ends a silent one.)
    void startDeadline(quint64 id, Transfer* t)
    {
        t->deadline.setInterval(deadlineMs_);
        t->deadline.setSingleShot(!t->download);
        connect(&t->deadline, &QTimer::timeout, this, [this, id] {
            Transfer* t = transfers_.value(id);
            if (!t || !t->reply || !t->failure.isEmpty())
                return;
            if (!t->download) {
                abortWith(t, QStringLiteral("The answer did not arrive within %1 s").arg(secondsText(deadlineMs_)));
                return;
            }
            const qint64 minimum = kMinDownloadBytesPerSecond * deadlineMs_ / 1000;
            if (t->bodyBytes - t->bytesAtSpanStart < minimum)
                abortWith(t, QStringLiteral("The download was slower than %1 KB/s for %2 s")
                                 .arg(kMinDownloadBytesPerSecond / 1024)
                                 .arg(secondsText(deadlineMs_)));
            t->bytesAtSpanStart = t->bodyBytes;
        });
        t->deadline.start();
    }

    QNetworkReply* startRequest(quint64 id, Transfer* t, const QUrl& url, const QList<QPair<QByteArray, QByteArray>>& headers,
                                bool anyWebAddress)
    {
        QNetworkRequest request(url);
        request.setTransferTimeout(kTransferTimeoutMs);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             anyWebAddress ? QNetworkRequest::NoLessSafeRedirectPolicy
                                           : QNetworkRequest::UserVerifiedRedirectPolicy);
        for (const auto& [name, value] : headers)
            request.setRawHeader(name, value);
        QNetworkReply* reply = network_.get(request);
        reply->setReadBufferSize(kReadBufferBytes);
        t->reply = reply;
        startDeadline(id, t);
        const QString scheme = url.scheme().toLower();
        if (!anyWebAddress) {
            connect(reply, &QNetworkReply::redirected, reply, [this, id, scheme](const QUrl& target) {
                Transfer* t = transfers_.value(id);
                if (!t || !t->reply)
                    return;
                if (target.scheme().toLower() == scheme && WebEndpoint::isAllowedTarget(target))
                    emit t->reply->redirectAllowed();
                else
                    abortWith(t, QStringLiteral("Redirect to another scheme or host refused"));
            });
        }
        connect(reply, &QNetworkReply::metaDataChanged, reply, [this, id] {
            Transfer* t = transfers_.value(id);
            if (!t || !t->reply)
                return;
            const QVariant length = t->reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > t->maxBytes)
                abortWith(t, tooLargeText(t->maxBytes, t->download));
        });
        return reply;
    }

    // Why a transfer failed: our own reason when we ended it, else the network's.
    static QString failureText(const Transfer* t, QNetworkReply* reply)
    {
        if (!t->failure.isEmpty())
            return t->failure;
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            return QStringLiteral("Nothing arrived for %1 s").arg(secondsText(kTransferTimeoutMs));
        return reply->errorString();
    }

    static void abortWith(Transfer* t, const QString& why)
    {
        t->failure = why;
        if (t->reply && t->reply->error() == QNetworkReply::NoError)
            t->reply->abort();
    }

    // Sends the body bytes that arrived; false when they go past the cap.
    bool forwardBody(quint64 id, Transfer* t, const QByteArray& bytes)
    {
        if (t->bodyBytes + bytes.size() > t->maxBytes)
            return false;
        t->bodyBytes += bytes.size();
        for (qsizetype at = 0; at < bytes.size(); at += FetchProtocol::kBodyChunkBytes) {
            Message m;
            m.kind = Kind::body;
            m.id = id;
            m.bytes = bytes.mid(at, FetchProtocol::kBodyChunkBytes);
            send(m);
        }
        return true;
    }

    void startGet(const Message& m)
    {
        Transfer* t = add(m.id);
        t->maxBytes = m.maxBytes;
        const QString scheme = m.url.scheme().toLower();
        const bool allowed = m.anyWebAddress
            ? m.url.isValid() && !m.url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            : WebEndpoint::isAllowedTarget(m.url);
        if (!allowed) {
            finish(m.id, false, 0, QStringLiteral("The address is not allowed"));
            return;
        }
        const quint64 id = m.id;
        QNetworkReply* reply = startRequest(id, t, m.url, m.headers, m.anyWebAddress);
        connect(reply, &QNetworkReply::readyRead, reply, [this, id] {
            Transfer* t = transfers_.value(id);
            if (!t || !t->reply)
                return;
            const QByteArray bytes = t->reply->readAll();
            if (t->failure.isEmpty() && !forwardBody(id, t, bytes))
                abortWith(t, tooLargeText(t->maxBytes, false));
        });
        connect(reply, &QNetworkReply::finished, reply, [this, id] {
            Transfer* t = transfers_.value(id);
            if (!t || !t->reply)
                return;
            QNetworkReply* r = t->reply;
            if (t->failure.isEmpty() && isHttpAnswer(r)) {
                if (!forwardBody(id, t, r->readAll()))
                    finish(id, false, 0, tooLargeText(t->maxBytes, false));
                else
                    finish(id, true, r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), {});
            } else {
                finish(id, false, 0, failureText(t, r));
            }
        });
    }

    void startDownload(const Message& m)
    {
        Transfer* t = add(m.id);
        t->download = true;
        t->maxBytes = m.maxBytes;
        const quint64 id = m.id;
        if (!WebEndpoint::isAllowedTarget(m.url)) {
            finish(id, false, 0, QStringLiteral("The address is not allowed"));
            return;
        }
        // The program made the file (readable by the user only); we only fill it. Should it be
        // gone already, the download was cancelled meanwhile.
        t->file.setFileName(m.filePath);
        if (!t->file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::ExistingOnly)) {
            finish(id, false, 0, t->file.errorString());
            return;
        }
        QNetworkReply* reply = startRequest(id, t, m.url, {}, false);
        connect(reply, &QNetworkReply::readyRead, reply, [this, id] {
            Transfer* t = transfers_.value(id);
            if (!t || !t->reply)
                return;
            const QByteArray chunk = t->reply->readAll();
            if (!t->failure.isEmpty())
                return;
            if (t->bodyBytes + chunk.size() > t->maxBytes) {
                abortWith(t, tooLargeText(t->maxBytes, true));
                return;
            }
            if (t->file.write(chunk) != chunk.size()) {
                abortWith(t, t->file.errorString());
                return;
            }
            t->bodyBytes += chunk.size();
        });
        connect(reply, &QNetworkReply::downloadProgress, reply, [id, this](qint64 received, qint64 total) {
            Transfer* t = transfers_.value(id);
            if (!t || !t->failure.isEmpty())
                return;
            Message p;
            p.kind = Kind::progress;
            p.id = id;
            p.received = received;
            p.total = total;
            send(p);
        });
        connect(reply, &QNetworkReply::finished, reply, [this, id] {
            Transfer* t = transfers_.value(id);
            if (!t || !t->reply)
                return;
            QNetworkReply* r = t->reply;
            const QByteArray rest = t->failure.isEmpty() ? r->readAll() : QByteArray();
            if (t->bodyBytes + rest.size() > t->maxBytes)
                t->failure = tooLargeText(t->maxBytes, true);
            if (t->failure.isEmpty() && isHttpAnswer(r)) {
                const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
                const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (t->file.write(rest) != rest.size()) {
                    finish(id, false, 0, t->file.errorString());
                } else if (status >= 200 && status <= 299 && length.isValid()
                           && length.toLongLong() != t->bodyBytes + rest.size()) {
                    finish(id, false, 0, QStringLiteral("The download ended before its announced length"));
                } else if (!t->file.flush()) {
                    finish(id, false, 0, t->file.errorString());
                } else {
                    finish(id, true, status, {});
                }
            } else {
                finish(id, false, 0, failureText(t, r));
            }
        });
    }

    int idleQuitMs_;
    int deadlineMs_ = kDeadlineMs;
    QNetworkAccessManager network_;
    QSocketNotifier* input_ = nullptr;
    FetchProtocol::FrameReader reader_;
    QHash<quint64, Transfer*> transfers_;
    QTimer idle_;
    QDeadlineTimer keepUntil_{0}; // when the last request a keep message announced is overdue
};

} // namespace

int main(int argc, char** argv)
{
    // End with the program, should it end without closing our input.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A program that has gone leaves a closed pipe, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // Qt's own event loop rather than GLib's, in every thread: each request passes between this
    // thread, the network thread and the lookup threads several times, and GLib wakes a thread
    // with a write at every pass where Qt's loop wakes it once. Nothing here needs GLib's loop,
    // and this helper starts no programs that would inherit the setting.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    int code = 0;
    {
        // "--idle-ms N" shortens the idle time, "--deadline-ms N" the deadlines (tests); nothing
        // else is read from the command line.
        const QStringList arguments = app.arguments();
        const auto shortened = [&arguments](const QString& name, int ms) {
            const qsizetype at = arguments.indexOf(name);
            return at > 0 && at + 1 < arguments.size() ? qBound(1, arguments.at(at + 1).toInt(), ms) : ms;
        };
        FetchServer server(shortened(QStringLiteral("--idle-ms"), FetchProtocol::kIdleQuitMs),
                           shortened(QStringLiteral("--deadline-ms"), kDeadlineMs));
        code = app.exec();
    }
    // No teardown of the network libraries' globals: nothing is left to flush, and the exit code
    // tells the program whether we ended idle.
    std::_Exit(code);
}
