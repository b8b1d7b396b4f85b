#pragma once

#include "QuillmereCore/AppcastRelease.h"
#include "Telemetry/HttpsClient.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace quillmere {

// Why an update was not installed. The old bundle is untouched in every case.
class UpdateInstallError : public std::runtime_error {
public:
    enum class Reason {
        notUsersToWrite, // the bundle's folder is not the user's: the release page instead
        noPublicKey,     // the application carries no usable public key
        notHttps,        // the archive's address is not HTTPS
        download,        // the archive did not come whole
        signature,       // the archive's signature does not match the public key
        unpack,          // the archive could not be unpacked
        content,         // the archive holds no bundle of the offered build
        swap,            // the new bundle could not take the old one's place
    };
    UpdateInstallError(Reason reason, const QString& detail);
    Reason reason() const { return m_reason; }
    // The key of the reason's text in Strings ("update.error.signature").
    QString textKey() const;

private:
    Reason m_reason;
};

// Installs an update beside the running bundle: the archive the feed item
// names comes over HTTPS, its Ed25519 signature is checked before anything is
// unpacked, it is unpacked into a folder beside the bundle and, once it holds
// the application of the offered build, swapped in with one rename. Blocking:
// runs off the main thread.
class UpdateInstaller {
public:
    struct Setup {
        QString bundlePath;      // the running ".app" folder
        QString publicKey;       // Base64 of the Ed25519 public key; empty for none
        TransferSetup transfer;  // how the archive is fetched
        QString tar = QStringLiteral("/usr/bin/tar");
    };

    // The largest archive that is fetched.
    static constexpr qint64 largestArchive = 32 * 1024 * 1024;
    static constexpr int timeoutSeconds = 60;

    // A new bundle unpacked and checked beside the old one, not yet in its
    // place; dropping it removes it.
    class Prepared {
    public:
        const QString& bundlePath() const { return m_bundle; }

    private:
        friend class UpdateInstaller;
        explicit Prepared(const QString& besides);
        QTemporaryDir m_folder;
        QString m_bundle;
    };

    explicit UpdateInstaller(Setup setup);

    // Whether the bundle and the folder it lies in belong to the user and are
    // writable by their owner: a system install is updated by its package.
    static bool isUsersToWrite(const QString& bundlePath);

    // Fetches, checks and unpacks item's archive. Throws UpdateInstallError.
    std::unique_ptr<Prepared> prepare(const AppcastItem& item) const;
    // Puts prepared in the old bundle's place in one step; the old bundle
    // goes with prepared. Throws UpdateInstallError (reason swap), the old
    // bundle then still in its place.
    void swapIn(Prepared& prepared) const;

    const Setup& setup() const { return m_setup; }

private:
    QByteArray download(const AppcastItem& item) const;
    void unpack(const QByteArray& archive, const QString& into) const;

    Setup m_setup;
};

} // namespace quillmere
