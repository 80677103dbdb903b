#pragma once
// Entries for the systemd journal in its native protocol: one datagram per entry on the journal's
// socket, a field per line as NAME=value, or, for a value holding a line feed, NAME, a line feed,
// the value's length as a 64-bit little-endian number, the value and a line feed.
#include <QByteArray>
#include <vector>

namespace Journal {

inline constexpr const char* kSocket = "/run/systemd/journal/socket";

struct Field {
    QByteArray name; // upper-case letters, digits and underscores
    QByteArray value;
};

// The datagram of one entry.
QByteArray encode(const std::vector<Field>& fields);

// Sends one entry to the journal listening at `socketPath`; an entry too large for one datagram
// goes as a sealed memory file. False when nothing could be sent.
bool send(const QByteArray& socketPath, const std::vector<Field>& fields);

} // namespace Journal
