/*
 * Checks the bytes a log entry takes on the wire and what sending does with and without a
 * receiver. Each case goes through the encoder alone and then through a real Unix datagram socket,
 * and both results are compared with the same handwritten bytes. The socket has to be bound before
 * anything is sent to its path.
 */
#include "Platform/Core/Journal.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A datagram socket bound in a private folder, standing in for the journal.
struct ListeningSocket {
    QTemporaryDir dir;
    QByteArray path;
    int fd = -1;

    ListeningSocket()
    {
        path = QFile::encodeName(dir.filePath("socket"));
        fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Zeroing the whole struct also supplies the terminator after the path, which the copy
        // below leaves out.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~ListeningSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // One call takes one whole datagram, so an entry split over several would fail the comparison.
    // With nothing queued it returns empty at once instead of hanging the test.
    QByteArray receive() const
    {
        QByteArray buffer(64 * 1024, '\0');
        const ssize_t n = ::recv(fd, buffer.data(), std::size_t(buffer.size()), MSG_DONTWAIT);
        return n < 0 ? QByteArray() : buffer.left(n);
    }
};

QByteArray le64(quint64 v)
{
    QByteArray out;
    for (int i = 0; i < 8; ++i, v >>= 8)
        out += char(v & 0xff);
    return out;
}

} // namespace

TEST(Journal, SendsEachEntryAsOneDatagramInTheNativeEncoding)
{
    struct Case {
        const char* name;
        std::vector<Journal::Field> fields;
        QByteArray wire;
    };
    const std::vector<Case> cases = {
        {"plain fields",
         {{"MESSAGE", "Grüße, ok=1"}, {"PRIORITY", "5"}, {"SYSLOG_IDENTIFIER", "ridgelark"}},
         "MESSAGE=Grüße, ok=1\nPRIORITY=5\nSYSLOG_IDENTIFIER=ridgelark\n"},
        {"a value with line feeds goes length-prefixed",
         {{"MESSAGE", "first\nsecond\n"}, {"PRIORITY", "3"}},
         "MESSAGE\n" + le64(13) + "first\nsecond\n\nPRIORITY=3\n"},
        {"an empty value", {{"RIDGELARK_CATEGORY", ""}, {"MESSAGE", "x"}}, "RIDGELARK_CATEGORY=\nMESSAGE=x\n"},
    };
    ListeningSocket journal;
    ASSERT_GE(journal.fd, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Journal::encode(c.fields), c.wire);
        ASSERT_TRUE(Journal::send(journal.path, c.fields));
        EXPECT_EQ(journal.receive(), c.wire);
    }
}

TEST(Journal, NoListenerMeansNothingSent)
{
    QTemporaryDir dir;
    EXPECT_FALSE(Journal::send(QFile::encodeName(dir.filePath("absent")), {{"MESSAGE", "lost"}}));
    // 200 bytes do not fit in a Unix socket address, so this must fail before any connection is
    // tried.
    EXPECT_FALSE(Journal::send(QByteArray(200, 'x'), {{"MESSAGE", "path too long"}}));
}
