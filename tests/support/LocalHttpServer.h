#pragma once
// A small HTTP/1.1 server on 127.0.0.1 that runs inside the test process, on its event loop.
// Each path (without the query) gets a canned answer: a status and body, a delay, a connection
// cut halfway through the body, a connection closed without any answer, or no answer at all.
// Every request is recorded. Point a service at it with `useFor("forecast")`.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <functional>

class UserDefaults;

class QTcpSocket;

class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    enum class Mode {
        answer,    // the whole answer
        cutBody,   // the headers and half of the body, then the connection is closed
        closeOnly, // the connection is closed without an answer
        silent,    // nothing is ever sent
    };
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers {}; // extra headers, e.g. Location
        int delayMs = 0;
        Mode mode = Mode::answer;
    };
    struct Request {
        QByteArray method;
        QByteArray target;                          // as sent: path and query, still encoded
        QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
        QString path() const;
        QByteArray header(const QByteArray& lowerName) const;
    };

    // Listens on a free port of 127.0.0.1. Where it cannot, or cannot be reached there (a machine
    // without a loopback interface that is up), the first test step that needs it (an answer set,
    // the requests asked for) fails the test fatally, saying so, and the test's waits end at once.
    LocalHttpServer();
    ~LocalHttpServer() override;
    bool isListening() const { return server_.isListening(); }

    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;
    // Stores the base address as the endpoint setting of `service` in `settings`.
    void useFor(const QString& service, UserDefaults& settings) const;

    void setAnswer(const QString& path, Answer answer);
    // The answer for paths without one of their own: 404 with an empty body.
    void setFallback(Answer answer);
    // Answer with a fixture file from tests/fixtures/<relativePath>.
    void setFixture(const QString& path, const QString& relativePath, int status = 200);

    const QList<Request>& requests() const
    {
        requireListening();
        return requests_;
    }
    int requestCount(const QString& path) const;
    void clearRequests() { requests_.clear(); }
    // Stops accepting connections (new ones are refused) and drops the open ones.
    void stop();

    // Reads tests/fixtures/<relativePath>; empty when missing.
    static QByteArray fixture(const QString& relativePath);

signals:
    void requestReceived();

private:
    // Fails the running test (once) when the server does not listen.
    void requireListening() const;
    void onConnection();
    void onReadable(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Answer& answer);

    QTcpServer server_;
    QHash<QString, Answer> answers_;
    Answer fallback_;
    QList<Request> requests_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QString listenError_;
    mutable bool toldNotListening_ = false;
};

// Runs the event loop until `condition` holds or `timeoutMs` passed; returns the condition. The
// time allowed only guards against a result that never comes, so it is ample for a busy machine;
// a test that has failed fatally already waits no more.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);
// Runs the event loop for `ms` milliseconds.
void spinEventLoop(int ms);
