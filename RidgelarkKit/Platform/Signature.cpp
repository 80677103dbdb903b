/*
 * Checks Ed25519 signatures with OpenSSL. Key text is decoded to raw bytes, verify() checks a
 * message in memory, and verifyFile() maps a file and passes the mapping to verify(). Failures are
 * not told apart: the caller gets an empty array or false.
 */
#include "Platform/Signature.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>

QByteArray Ed25519::publicKeyFromText(const QString& text)
{
    // By default Qt skips characters outside the base64 alphabet; the abort option refuses such
    // text instead.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kPublicKeyBytes)
        return {};
    return decoded.decoded;
}

bool Ed25519::verify(const QByteArray& publicKey, const uchar* data, qint64 size, const QByteArray& signature)
{
    if (publicKey.size() != kPublicKeyBytes || signature.size() != kSignatureBytes || size < 0
        || (size > 0 && !data))
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const uchar*>(publicKey.constData()),
                                    static_cast<size_t>(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so no digest is named and the whole message goes in one call.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Gives an empty message a non-null address to go with its length of 0.
    static const uchar empty = 0;
    // Only 1 means a match; 0 and negative errors both count as false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const uchar*>(signature.constData()),
                            static_cast<size_t>(signature.size()), size > 0 ? data : &empty,
                            static_cast<size_t>(size))
        == 1;
}

bool Ed25519::verifyFile(const QByteArray& publicKey, const QString& path, const QByteArray& signature)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // Zero bytes cannot be mapped, so an empty file is checked as an empty message.
    if (size == 0)
        return verify(publicKey, nullptr, 0, signature);
    uchar* bytes = file.map(0, size);
    if (!bytes)
        return false;
    const bool ok = verify(publicKey, bytes, size, signature);
    file.unmap(bytes);
    return ok;
}
