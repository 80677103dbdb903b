/*
 * Answers HTTP requests with canned replies, entirely on the event loop of the thread that owns
 * the server. onConnection takes in sockets, onReadable gathers each one's bytes in pending_ until
 * a blank line ends the headers, then records the request and picks its answer by path, and
 * respond writes it and closes. Nothing moves while the test blocks, so a test waits with
 * waitUntil or spinEventLoop, which keep events flowing. The outcome of the constructor's
 * connection trial is what requireListening later reports.
 */
#include "support/LocalHttpServer.h"

#include "Platform/Files/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <utility>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

QString LocalHttpServer::Request::path() const
{
    // "/a?b=1" gives "/a". Percent escapes stay as sent, so a path given to setAnswer must be
    // written in the same encoded form to match.
    const int q = target.indexOf('?');
    return QString::fromUtf8(q < 0 ? target : target.left(q));
}

// The first header of that name wins. The comparison is exact and onReadable stores names in lower
// case, so a name with capitals finds nothing; a missing header and an empty one look alike.
QByteArray LocalHttpServer::Request::header(const QByteArray& lowerName) const
{
    for (const auto& [name, value] : headers)
        if (name == lowerName)
            return value;
    return {};
}

LocalHttpServer::LocalHttpServer()
{
    fallback_.status = 404;
    fallback_.contentType = "text/plain";
    if (!server_.listen(QHostAddress::LocalHost, 0)) {
        listenError_ = server_.errorString();
    } else {
        // Where the loopback interface is down (a network namespace of its own), the server
        // listens but nothing reaches it: one connection tells.
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, server_.serverPort());
        if (!probe.waitForConnected(5000)) {
            listenError_ = probe.errorString();
            server_.close();
        } else if (server_.waitForNewConnection(5000)) {
            // Takes the server's end of the trial connection off the queue, so that onConnection
            // never sees it as a client.
            delete server_.nextPendingConnection();
        }
    }
    // Connected only after the trial above, whose own newConnection signal would otherwise reach
    // onConnection.
    connect(&server_, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
}

void LocalHttpServer::requireListening() const
{
    // The flag is exchanged only when the server is not listening: the first such call gets false
    // and goes on to fail the test, later calls get true and return.
    if (server_.isListening() || std::exchange(toldNotListening_, true))
        return;
    // FAIL() returns only from this lambda. The calling method and the test body run on, and it is
    // waitUntil that notices the fatal failure.
    [this] {
        FAIL() << "the local web server cannot listen on 127.0.0.1 or cannot be reached there ("
               << listenError_.toStdString() << "): this test needs a loopback interface that is up";
    }();
}

LocalHttpServer::~LocalHttpServer()
{
    // The server's sockets go with it, after our members: they must not call back into us then.
    for (QTcpSocket* socket : server_.findChildren<QTcpSocket*>())
        socket->disconnect(this);
}

QUrl LocalHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
}

void LocalHttpServer::useFor(const QString& service, UserDefaults& settings) const
{
    settings.setString(QStringLiteral("ridgelark.endpoint.") + service, baseUrl().toString());
}

void LocalHttpServer::setAnswer(const QString& path, Answer answer)
{
    requireListening();
    answers_.insert(path, std::move(answer));
}

void LocalHttpServer::setFallback(Answer answer)
{
    requireListening();
    fallback_ = std::move(answer);
}

void LocalHttpServer::setFixture(const QString& path, const QString& relativePath, int status)
{
    Answer a;
    a.status = status;
    a.body = fixture(relativePath);
    setAnswer(path, a);
}

int LocalHttpServer::requestCount(const QString& path) const
{
    requireListening();
    int n = 0;
    for (const Request& r : requests_)
        n += r.path() == path ? 1 : 0;
    return n;
}

void LocalHttpServer::stop()
{
    server_.close();
    // The keys are copied and pending_ emptied before any abort(), because abort() can emit
    // disconnected at once and that handler removes entries from pending_.
    const auto sockets = pending_.keys();
    pending_.clear();
    for (QTcpSocket* s : sockets) {
        s->abort();
        s->deleteLater();
    }
}

QByteArray LocalHttpServer::fixture(const QString& relativePath)
{
    QFile f(QStringLiteral(RIDGELARK_SOURCE_DIR "/tests/fixtures/") + relativePath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void LocalHttpServer::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        pending_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::onReadable(QTcpSocket* socket)
{
    if (!pending_.contains(socket))
        return;
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    // A request may arrive in pieces; they stay in the buffer until the blank line is there.
    // Whatever follows it in the buffer is dropped, so a request body is not recorded.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // Splitting at '\n' leaves a '\r' on the lines, which the trimming below removes. value()
    // gives an empty string for a missing part, so a malformed first line still makes a request.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
    }
    requests_.append(request);
    // The answer is copied before the signal goes out, so a slot that sets another answer affects
    // later requests only.
    const Answer answer = answers_.value(request.path(), fallback_);
    emit requestReceived();
    if (answer.delayMs > 0) {
        // The client may hang up during the delay and its socket be deleted; the guard is then
        // null and the answer is dropped.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(answer.delayMs, this, [this, guard, answer] {
            if (guard)
                respond(guard, answer);
        });
    } else {
        respond(socket, answer);
    }
}

void LocalHttpServer::respond(QTcpSocket* socket, const Answer& answer)
{
    if (answer.mode == Mode::silent)
        return;
    if (answer.mode == Mode::closeOnly) {
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    head += "Content-Type: " + answer.contentType + "\r\n";
    // The full size is announced even for cutBody: of a 10-byte body 5 bytes are sent, and the
    // client can tell that the rest is missing.
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const auto& [name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (answer.mode == Mode::cutBody)
        socket->write(answer.body.left(answer.body.size() / 2));
    else
        socket->write(answer.body);
    // Closes only after the written bytes have gone out.
    socket->disconnectFromHost();
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // Checked after the condition, so a condition that already holds succeeds even with a
        // timeout of 0.
        if (timer.elapsed() > timeoutMs || ::testing::Test::HasFatalFailure())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is queued; the pause keeps the loop from
        // taking a whole core.
        QThread::msleep(1);
    }
    return true;
}

void spinEventLoop(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}
