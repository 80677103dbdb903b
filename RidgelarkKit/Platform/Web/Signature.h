#pragma once
// Detached Ed25519 signatures (OpenSSL). A release archive is published with the 64-byte
// signature of its bytes; the program holds the 32-byte public key of the release key.
#include <QByteArray>
#include <QString>

namespace Ed25519 {
constexpr int kPublicKeyBytes = 32;
constexpr int kSignatureBytes = 64;

// The raw public key from its text form: base64 of the 32 key bytes. Empty when the text is
// not such a key.
QByteArray publicKeyFromText(const QString& text);

// Whether `signature` is a valid signature of `size` bytes at `data` under `publicKey` (raw
// bytes). A key or signature of the wrong length never verifies.
bool verify(const QByteArray& publicKey, const uchar* data, qint64 size, const QByteArray& signature);
// The same for a whole file, mapped rather than read; false when it cannot be opened.
bool verifyFile(const QByteArray& publicKey, const QString& path, const QByteArray& signature);
}
