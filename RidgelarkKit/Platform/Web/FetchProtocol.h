#pragma once
// The messages between WebClient and its fetch helper process (helpers/fetch), on the helper's
// standard input and output. Each message is one frame: a 32-bit big-endian length followed by
// that many bytes, a QDataStream of the message kind, the request id and the kind's fields.
// Requests travel on the helper's standard input only, never on its command line, as headers can
// carry tokens.
//
//   program -> helper   get       id, url, headers, maxBytes, anyWebAddress
//                       download  id, url, filePath, maxBytes   (the file exists: made by the program)
//                       cancel    id
//                       keep      id (0), keepMs  (a request is due within keepMs: stay for it)
//   helper -> program   body      id, bytes      (a part of a get's answer body, in order)
//                       progress  id, received, total
//                       done      id, received, status, error
//
// A frame longer than kMaxFrameBytes, an unknown kind or a message with bytes missing or left over
// is garbage: the program ends the helper and fails every request in flight.
#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QtEndian>
#include <optional>

namespace FetchProtocol {

enum class Kind : quint8 { get = 1, download = 2, cancel = 3, keep = 4, body = 10, progress = 11, done = 12 };

constexpr qint64 kMaxFrameBytes = 1024 * 1024;
// Body parts are sent in pieces of at most this size.
constexpr qint64 kBodyChunkBytes = 256 * 1024;
// The helper ends by itself after this long with nothing in flight, with this exit code; longer
// when a keep message announced a request due later than that.
constexpr int kIdleQuitMs = 60'000;
constexpr int kIdleExitCode = 0;

struct Message {
    Kind kind = Kind::get;
    quint64 id = 0;
    QUrl url;                                    // get, download
    QList<QPair<QByteArray, QByteArray>> headers; // get
    qint64 maxBytes = 0;                         // get, download
    bool anyWebAddress = false;                  // get
    QString filePath;                            // download
    qint64 keepMs = 0;                           // keep
    QByteArray bytes;                            // body
    qint64 received = 0;                         // progress
    qint64 total = -1;                           // progress
    bool answered = false;                       // done: an HTTP answer arrived in full
    int status = 0;                              // done
    QString error;                               // done
};

inline QDataStream& streamVersion(QDataStream& s)
{
    s.setVersion(QDataStream::Qt_6_4);
    return s;
}

// The frame of `m`, length prefix included.
inline QByteArray encode(const Message& m)
{
    QByteArray payload;
    {
        QDataStream s(&payload, QIODevice::WriteOnly);
        streamVersion(s);
        s << quint8(m.kind) << m.id;
        switch (m.kind) {
        case Kind::get:
            s << m.url << m.headers << m.maxBytes << m.anyWebAddress;
            break;
        case Kind::download:
            s << m.url << m.filePath << m.maxBytes;
            break;
        case Kind::cancel:
            break;
        case Kind::keep:
            s << m.keepMs;
            break;
        case Kind::body:
            s << m.bytes;
            break;
        case Kind::progress:
            s << m.received << m.total;
            break;
        case Kind::done:
            s << m.answered << qint32(m.status) << m.error;
            break;
        }
    }
    QByteArray frame(4, '\0');
    qToBigEndian(quint32(payload.size()), frame.data());
    return frame + payload;
}

// Reads the headers as `s << headers` wrote them. The count is checked against the bytes left
// before anything is allocated (each header takes at least 8 bytes), so a count asking for
// gigabytes fails the stream instead of reserving them.
inline void readHeaders(QDataStream& s, qint64 bytesLeft, QList<QPair<QByteArray, QByteArray>>& headers)
{
    quint32 count = 0;
    s >> count;
    if (s.status() != QDataStream::Ok || qint64(count) > (bytesLeft - 4) / 8) {
        s.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    headers.reserve(count);
    for (quint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
        QPair<QByteArray, QByteArray> header;
        s >> header.first >> header.second;
        headers.append(header);
    }
}

// Reads the payload of one frame; nullopt when it is not a well-formed message.
inline std::optional<Message> decodePayload(const QByteArray& payload)
{
    QDataStream s(payload);
    streamVersion(s);
    Message m;
    quint8 kind = 0;
    s >> kind >> m.id;
    switch (Kind(kind)) {
    case Kind::get:
        s >> m.url;
        readHeaders(s, payload.size() - s.device()->pos(), m.headers);
        s >> m.maxBytes >> m.anyWebAddress;
        break;
    case Kind::download:
        s >> m.url >> m.filePath >> m.maxBytes;
        break;
    case Kind::cancel:
        break;
    case Kind::keep:
        s >> m.keepMs;
        break;
    case Kind::body:
        s >> m.bytes;
        break;
    case Kind::progress:
        s >> m.received >> m.total;
        break;
    case Kind::done: {
        qint32 status = 0;
        s >> m.answered >> status >> m.error;
        m.status = status;
        break;
    }
    default:
        return std::nullopt;
    }
    if (s.status() != QDataStream::Ok || !s.atEnd())
        return std::nullopt;
    m.kind = Kind(kind);
    return m;
}

// Collects frames from a byte stream.
class FrameReader {
public:
    void append(const QByteArray& bytes) { buffer_ += bytes; }

    // The next whole message; nullopt when more bytes are needed or after garbage (see broken()).
    std::optional<Message> next()
    {
        if (broken_ || buffer_.size() < 4)
            return std::nullopt;
        const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
        if (length > kMaxFrameBytes) {
            broken_ = true;
            return std::nullopt;
        }
        if (buffer_.size() < qsizetype(4 + length))
            return std::nullopt;
        auto message = decodePayload(buffer_.mid(4, length));
        buffer_.remove(0, 4 + length);
        if (!message)
            broken_ = true;
        return message;
    }
    bool broken() const { return broken_; }

private:
    QByteArray buffer_;
    bool broken_ = false;
};

} // namespace FetchProtocol
