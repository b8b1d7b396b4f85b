#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quillmere {

// The Ed25519 signature of an update archive, checked with OpenSSL against
// the public key the application's Info.plist holds.
class UpdateSignature {
public:
    // The Info.plist key of the public key: its 32 bytes in Base64.
    static inline const QString publicKeyInfoKey = QStringLiteral("QuillmereUpdatePublicKey");

    // Whether signature (Base64 of 64 bytes) is publicKey's (Base64 of 32
    // bytes) signature of data. A key or signature that is no strict Base64
    // of its size never verifies.
    static bool verify(const QString& publicKey, const QString& signature, QByteArrayView data);

    // Whether text is a usable public key.
    static bool isPublicKey(const QString& text);
};

} // namespace quillmere
