/*
 * Checks Ed25519 update signatures through OpenSSL's EVP interface. Key and signature are strictly
 * decoded from Base64 to their exact sizes, the key is loaded as a raw public key, and the
 * signature is checked in a single DigestVerify call. Any failure along the way gives false rather
 * than an error.
 */
#include "UpdateSignature.h"

#include <openssl/evp.h>

#include <memory>
#include <optional>

namespace quillmere {
namespace {

constexpr qsizetype ed25519KeySize = 32;
constexpr qsizetype ed25519SignatureSize = 64;

std::optional<QByteArray> strictBase64(const QString& text, qsizetype size)
{
    // AbortOnBase64DecodingErrors makes a character outside the alphabet fail instead of being
    // skipped, and toLatin1 turns non-Latin-1 characters into '?', which then fails too.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A 44-character key decodes to 32 bytes; any other decoded length, or empty text, is refused.
    if (!decoded || decoded.decoded.size() != size || text.isEmpty())
        return std::nullopt;
    return decoded.decoded;
}

// These deleters free the OpenSSL objects on every return path.
struct KeyRelease {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestRelease {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

bool UpdateSignature::isPublicKey(const QString& text)
{
    const auto raw = strictBase64(text, ed25519KeySize);
    if (!raw)
        return false;
    const std::unique_ptr<EVP_PKEY, KeyRelease> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw->constData()), raw->size()));
    // A null key means OpenSSL rejected the 32 bytes as an Ed25519 public key.
    return key != nullptr;
}

bool UpdateSignature::verify(const QString& publicKey, const QString& signature, QByteArrayView data)
{
    const auto rawKey = strictBase64(publicKey, ed25519KeySize);
    const auto rawSignature = strictBase64(signature, ed25519SignatureSize);
    if (!rawKey || !rawSignature)
        return false;
    const std::unique_ptr<EVP_PKEY, KeyRelease> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(rawKey->constData()), rawKey->size()));
    const std::unique_ptr<EVP_MD_CTX, DigestRelease> context(EVP_MD_CTX_new());
    if (!key || !context)
        return false;
    // Ed25519 signs the message itself: no digest of our choosing, one call.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only a result of exactly 1 counts: 0 means the signature does not match and a negative value
    // means an error, and both give false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(rawSignature->constData()),
                            rawSignature->size(), reinterpret_cast<const unsigned char*>(data.data()),
                            data.size())
        == 1;
}

} // namespace quillmere
