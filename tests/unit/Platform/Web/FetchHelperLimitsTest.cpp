// The fetch helper's own limits, against hostile servers on 127.0.0.1: a body that never ends and
// arrives faster than it is passed on, and a body that trickles in too slowly to ever be silent.
// The helper runs on its own here, driven through its frames, with its deadlines shortened.
#include "Platform/Web/FetchProtocol.h"
#include "Platform/Web/WebClient.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using FetchProtocol::Kind;
using FetchProtocol::Message;

// A server on its own thread with blocking sockets, so it sends as fast as the helper takes it
// whatever the test's event loop does. Each connection gets the head, then the body: endless
// (no length, as fast as possible) or trickling (one byte every 100 ms).
class PumpingServer {
public:
    enum class Body { endless, trickle };

    explicit PumpingServer(Body body) : body_(body)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(listen_, 4) == 0
            && ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
        // Binding works where the loopback interface is down (a network namespace of its own);
        // only a connection shows that the helper can reach the server.
        reachable_ = port_ != 0 && probe(address);
        thread_ = std::thread([this] { serve(); });
    }
    ~PumpingServer()
    {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/body").arg(port_)); }
    // Whether a connection to 127.0.0.1 reaches the server: there is a loopback interface that is up.
    bool reachable() const { return reachable_; }

private:
    // Connects to the listening socket and takes the connection off it again.
    bool probe(const sockaddr_in& address) const
    {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected =
            client >= 0 && ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (connected) {
            const int taken = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (taken >= 0)
                ::close(taken);
        }
        if (client >= 0)
            ::close(client);
        return connected;
    }

    void serve()
    {
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        char request[4096];
        (void)!::recv(fd, request, sizeof request, 0);
        const QByteArray head = body_ == Body::endless
            ? "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n"
            : "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n";
        bool open = ::send(fd, head.constData(), size_t(head.size()), MSG_NOSIGNAL) == head.size();
        const QByteArray chunk(1 << 20, 'e');
        while (open && !stop_) {
            if (body_ == Body::endless) {
                open = ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL) > 0;
            } else {
                open = ::send(fd, "t", 1, MSG_NOSIGNAL) == 1;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        ::close(fd);
    }

    Body body_;
    int listen_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    bool reachable_ = false;
    std::thread thread_;
};

// The helper process with shortened deadlines, and its frames.
class Helper {
public:
    explicit Helper(int deadlineMs)
    {
        // The sanitizer's quarantine of freed blocks would count as the helper's own memory.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asan + (asan.isEmpty() ? "" : ":") + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
        process_.setProcessEnvironment(environment);
        process_.setProgram(QStringLiteral(RIDGELARK_FETCH_HELPER));
        process_.setArguments({QStringLiteral("--deadline-ms"), QString::number(deadlineMs)});
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start();
        process_.waitForStarted();
    }
    ~Helper()
    {
        process_.kill();
        process_.waitForFinished();
    }
    void send(const Message& m) { process_.write(FetchProtocol::encode(m)); }

    // Reads frames for up to `ms` and returns the `done` frame when one came.
    std::optional<Message> waitForDone(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            process_.waitForReadyRead(50);
            reader_.append(process_.readAllStandardOutput());
            while (auto m = reader_.next()) {
                if (m->kind == Kind::done)
                    return m;
                if (m->kind == Kind::progress)
                    received_ = m->received;
            }
        }
        return std::nullopt;
    }
    qint64 received() const { return received_; }

    // The helper's resident memory in kB (VmRSS).
    qint64 residentKb() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(process_.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').first().toLongLong();
        return -1;
    }

private:
    QProcess process_;
    FetchProtocol::FrameReader reader_;
    qint64 received_ = 0;
};

Message request(Kind kind, const QUrl& url, qint64 maxBytes, const QString& filePath = {})
{
    Message m;
    m.kind = kind;
    m.id = 1;
    m.url = url;
    m.maxBytes = maxBytes;
    m.filePath = filePath;
    return m;
}

} // namespace

// An endless body without a length, arriving faster than the helper passes it on (the program
// reads nothing for a while): the helper reads no further ahead than it writes, so it stays small
// while gigabytes are offered, and the download goes on.
TEST(FetchHelperLimits, AnEndlessBodyKeepsTheHelperSmall)
{
    PumpingServer server(PumpingServer::Body::endless);
    ASSERT_TRUE(server.reachable()) << "this test needs a loopback interface that is up: 127.0.0.1 cannot be reached";
    QTemporaryDir dir;
    const QString path = dir.filePath("endless.bin");
    QFile(path).open(QIODevice::WriteOnly);
    Helper helper(60'000);
    helper.send(request(Kind::download, server.url(), qint64(8) << 30, path));
    qint64 largestKb = 0;
    for (int round = 0; round < 4; ++round) {
        QThread::msleep(700); // the program is busy: the helper's answers queue up unread
        largestKb = std::max(largestKb, helper.residentKb());
        EXPECT_FALSE(helper.waitForDone(300).has_value()) << "the download ended";
        largestKb = std::max(largestKb, helper.residentKb());
    }
    EXPECT_GT(helper.received(), 0);
    EXPECT_GT(largestKb, 0);
    EXPECT_LT(largestKb, 64 * 1024) << "the helper held " << largestKb / 1024 << " MB";
}

// A body trickling in, never silent for long: an answer ends at its deadline, a download once it
// has stayed below the minimum rate for a span; each says which limit ended it.
TEST(FetchHelperLimits, ATricklingBodyEndsAtItsDeadline)
{
    const struct {
        Kind kind;
        const char* error;
    } cases[] = {
        {Kind::get, "The answer did not arrive within 1.5 s"},
        {Kind::download, "The download was slower than 1 KB/s for 1.5 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        PumpingServer server(PumpingServer::Body::trickle);
        ASSERT_TRUE(server.reachable()) << "this test needs a loopback interface that is up: 127.0.0.1 cannot be reached";
        QTemporaryDir dir;
        const QString path = dir.filePath("trickle.bin");
        QFile(path).open(QIODevice::WriteOnly);
        Helper helper(1500);
        helper.send(request(c.kind, server.url(), 1 << 20, c.kind == Kind::download ? path : QString()));
        const auto done = helper.waitForDone(15'000);
        ASSERT_TRUE(done.has_value()) << "the transfer never ended";
        EXPECT_FALSE(done->answered);
        EXPECT_EQ(done->error, QString::fromLatin1(c.error));
    }
}
