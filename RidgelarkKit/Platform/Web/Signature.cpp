/*
 * Checks detached Ed25519 signatures with libcrypto functions looked up at run time. verifyFile
 * maps a file and hands the bytes to verify, which checks the lengths before it asks crypto() for
 * the function table. Key text goes through publicKeyFromText first, whose empty result verify
 * then refuses by its length. Each failure on the way ends in false, so a caller cannot tell a bad
 * signature from an unreadable file.
 */
#include "Platform/Web/Signature.h"

#include "Platform/Process/LibraryTable.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>

namespace {

// OpenSSL's libcrypto, opened on the first verification.
struct Crypto {
    decltype(&::EVP_PKEY_new_raw_public_key) EVP_PKEY_new_raw_public_key = nullptr;
    decltype(&::EVP_PKEY_free) EVP_PKEY_free = nullptr;
    decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new = nullptr;
    decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free = nullptr;
    decltype(&::EVP_DigestVerifyInit) EVP_DigestVerifyInit = nullptr;
    decltype(&::EVP_DigestVerify) EVP_DigestVerify = nullptr;
};

const Crypto* crypto()
{
    // The static is set once, so a null result is kept too and the load is not tried again in this
    // process.
    static const Crypto* table = LibraryTable::load<Crypto>("libcrypto.so.3", [](LibraryTable& lib, Crypto& t) {
        LIBRARY_FUNCTION(lib, t, EVP_PKEY_new_raw_public_key);
        LIBRARY_FUNCTION(lib, t, EVP_PKEY_free);
        LIBRARY_FUNCTION(lib, t, EVP_MD_CTX_new);
        LIBRARY_FUNCTION(lib, t, EVP_MD_CTX_free);
        LIBRARY_FUNCTION(lib, t, EVP_DigestVerifyInit);
        LIBRARY_FUNCTION(lib, t, EVP_DigestVerify);
    });
    return table;
}

} // namespace

QByteArray Ed25519::publicKeyFromText(const QString& text)
{
    // 32 bytes make 44 base64 characters, the last one "=". A character outside Latin-1 becomes
    // "?", which stops the decoding.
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
    // Without the library nothing verifies.
    const Crypto* c = crypto();
    if (!c)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        c->EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const uchar*>(publicKey.constData()),
                                    static_cast<size_t>(publicKey.size())),
        c->EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(c->EVP_MD_CTX_new(), c->EVP_MD_CTX_free);
    // The digest argument is null because Ed25519 hashes internally; the message must then go in
    // whole through one EVP_DigestVerify call.
    if (!context || c->EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Gives an empty message a valid pointer; the size stays 0, so this byte is not read.
    static const uchar empty = 0;
    // Errors can be negative, which would convert to true without the comparison with 1.
    return c->EVP_DigestVerify(context.get(), reinterpret_cast<const uchar*>(signature.constData()),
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
    // A mapping of zero bytes fails, so an empty file is verified without one.
    if (size == 0)
        return verify(publicKey, nullptr, 0, signature);
    uchar* bytes = file.map(0, size);
    if (!bytes)
        return false;
    const bool ok = verify(publicKey, bytes, size, signature);
    file.unmap(bytes);
    return ok;
}
