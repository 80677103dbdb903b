/*
 * Writes log entries to a journal socket in the journal's native format. send() encodes the fields
 * and tries a single datagram first; if the entry is too big for that, sendAsMemoryFile() passes
 * it as a file descriptor over the same socket. The result says only whether the kernel accepted
 * the message.
 */
#include "Platform/Core/Journal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Journal {

// A value without a line break becomes NAME=value. One with a break is written as the name, a
// newline, its length as eight bytes, then the value: a three-byte value has length bytes 3, 0, 0,
// 0, 0, 0, 0, 0. The length lets the reader tell breaks inside the value from the end of the
// field.
QByteArray encode(const std::vector<Field>& fields)
{
    QByteArray out;
    for (const Field& field : fields) {
        out += field.name;
        if (field.value.contains('\n')) {
            out += '\n';
            quint64 length = quint64(field.value.size());
            char bytes[8];
            for (char& b : bytes) {
                // Lowest byte first, whatever the machine's own byte order.
                b = char(length & 0xff);
                length >>= 8;
            }
            out.append(bytes, 8);
        } else {
            out += '=';
        }
        out += field.value;
        out += '\n';
    }
    return out;
}

namespace {

// One unbound datagram socket for the whole process; -1 when none could be made.
int journalSocket()
{
    static const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return fd;
}

// Fails for an empty path or one that leaves no room for the terminating zero, which the memset
// supplies. The length covers the family field, the path and that zero.
bool addressOf(const QByteArray& path, sockaddr_un& address, socklen_t& length)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    length = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(path.size()) + 1);
    return true;
}

// The entry in a sealed memory file whose descriptor travels in an otherwise empty datagram,
// as the journal takes entries larger than a datagram.
bool sendAsMemoryFile(int fd, sockaddr_un& address, socklen_t length, const QByteArray& entry)
{
    const int file = ::memfd_create("journal-entry", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0)
        return false;
    const char* p = entry.constData();
    qsizetype left = entry.size();
    while (left > 0) {
        const ssize_t n = ::write(file, p, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as failure too, otherwise the loop could spin forever.
        if (n <= 0) {
            ::close(file);
            return false;
        }
        p += n;
        left -= n;
    }
    // Sealing has to follow the writing, because the write seal blocks any further change to the
    // contents.
    if (::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) < 0) {
        ::close(file);
        return false;
    }
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = length;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &file, sizeof(int));
    // The message in flight holds its own reference to the file, so the local descriptor can be
    // closed whether or not sending worked.
    const bool sent = ::sendmsg(fd, &message, MSG_NOSIGNAL) >= 0;
    ::close(file);
    return sent;
}

} // namespace

bool send(const QByteArray& socketPath, const std::vector<Field>& fields)
{
    const int fd = journalSocket();
    sockaddr_un address;
    socklen_t length = 0;
    if (fd < 0 || !addressOf(socketPath, address, length))
        return false;
    const QByteArray entry = encode(fields);
    ssize_t n;
    do
        n = ::sendto(fd, entry.constData(), std::size_t(entry.size()), MSG_NOSIGNAL,
                     reinterpret_cast<const sockaddr*>(&address), length);
    while (n < 0 && errno == EINTR);
    if (n >= 0)
        return true;
    // These two errors mean the datagram was too large or found no buffer space, so the memory
    // file is tried; other errors, such as a missing socket, end in false.
    if (errno == EMSGSIZE || errno == ENOBUFS)
        return sendAsMemoryFile(fd, address, length, entry);
    return false;
}

} // namespace Journal
