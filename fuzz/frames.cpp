// The web helper's frames, as either side reads them from the other: any bytes, arriving in any
// pieces, give whole messages or garbage, never an allocation the frame's own size does not
// cover; a message read encodes and reads back to the same frame.
#include "FuzzSupport.h"
#include "Platform/Web/FetchProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    FetchProtocol::FrameReader reader;
    // The first byte sets the size of the pieces the stream arrives in.
    const qsizetype piece = bytes.isEmpty() ? 1 : qsizetype(quint8(bytes.at(0))) + 1;
    for (qsizetype at = 1; at < bytes.size(); at += piece) {
        reader.append(bytes.mid(at, piece));
        while (const std::optional<FetchProtocol::Message> message = reader.next()) {
            const QByteArray frame = FetchProtocol::encode(*message);
            const std::optional<FetchProtocol::Message> again = FetchProtocol::decodePayload(frame.mid(4));
            FUZZ_CHECK(again.has_value());
            FUZZ_CHECK(FetchProtocol::encode(*again) == frame);
        }
        if (reader.broken())
            break;
    }
    return 0;
}
