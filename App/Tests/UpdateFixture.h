/*
 * Shared helpers for the update tests. They make a throwaway Ed25519 key, write fake application
 * bundles, snapshot a folder's files and modes, pack a bundle the way a release is packed, write
 * an update feed, and run a local HTTPS server whose answers are set per path. A test typically
 * writes a bundle, packs it, signs the bytes with the key, serves them, and then compares
 * contentsOf snapshots taken before and after.
 */
#pragma once

#include "Telemetry/Tests/Support/TestHttpsServer.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace quillmere::test {

// An Ed25519 key pair made for one test, so no key of the product is used.
class TestSigningKey {
public:
    // EXPECT does not stop here, so if generation fails the test fails and m_key stays null.
    TestSigningKey()
    {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EXPECT_EQ(EVP_PKEY_keygen_init(context), 1);
        EXPECT_EQ(EVP_PKEY_keygen(context, &m_key), 1);
        EVP_PKEY_CTX_free(context);
    }
    // The pair owns m_key, so copying is deleted; two copies would free the same key twice.
    ~TestSigningKey() { EVP_PKEY_free(m_key); }
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    QString publicKey() const
    {
        // An Ed25519 public key is 32 bytes. OpenSSL writes the true length back into size, and
        // left() keeps only that much before Base64.
        QByteArray raw(32, '\0');
        size_t size = raw.size();
        EXPECT_EQ(EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(raw.data()), &size), 1);
        return QString::fromLatin1(raw.left(static_cast<qsizetype>(size)).toBase64());
    }
    QString sign(const QByteArray& data) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        QByteArray signature(64, '\0');
        size_t size = signature.size();
        // Ed25519 signs in one pass with no separate digest, so the digest argument is null and
        // the whole message goes to EVP_DigestSign.
        EXPECT_EQ(EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key), 1);
        EXPECT_EQ(EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                                 reinterpret_cast<const unsigned char*>(data.constData()), data.size()),
                  1);
        EVP_MD_CTX_free(context);
        return QString::fromLatin1(signature.left(static_cast<qsizetype>(size)).toBase64());
    }

private:
    EVP_PKEY* m_key = nullptr;
};

// An application bundle of the given build at folder/<name>: its Info.plist
// (with the extra keys given) and an executable that says its build.
inline void writeBundle(const QString& path, const QString& build, const std::map<QString, QString>& extra = {})
{
    // The defaults come first, and extra then overrides or adds keys through the map. The short
    // version is "2." plus the build, so build "2" gives "2.2". Keys come out in the map's sorted
    // order.
    QString keys;
    std::map<QString, QString> all = {
        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("app.quillmere.Quillmere")},
        {QStringLiteral("CFBundleExecutable"), QStringLiteral("Quillmere")},
        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.") + build},
        {QStringLiteral("CFBundleVersion"), build},
    };
    for (const auto& [key, value] : extra)
        all[key] = value;
    for (const auto& [key, value] : all)
        keys += QStringLiteral("<key>") + key + QStringLiteral("</key><string>") + value.toHtmlEscaped()
            + QStringLiteral("</string>\n");
    writeFile(path + QStringLiteral("/Contents/Info.plist"),
              (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n") + keys
               + QStringLiteral("</dict></plist>\n"))
                  .toUtf8());
    // The executable and the notes file carry the build, so bundles of different builds differ
    // byte for byte.
    writeScript(path + QStringLiteral("/Contents/MacOS/Quillmere"), "#!/bin/sh\necho build " + build.toUtf8() + "\n");
    writeFile(path + QStringLiteral("/Contents/Resources/notes.txt"), "build " + build.toUtf8() + "\n");
}

// Every file below folder by its relative path, with its bytes and mode.
inline std::map<QString, std::pair<QByteArray, int>> contentsOf(const QString& folder)
{
    std::map<QString, std::pair<QByteArray, int>> files;
    // Hidden and system files are included, so dot-files count. Only files are listed, so an empty
    // folder does not show up in a snapshot.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Relative paths let two folders in different places compare equal, and the permission
        // bits catch a lost executable mode.
        files[QDir(folder).relativeFilePath(path)] = {readFile(path), int(QFileInfo(path).permissions())};
    }
    return files;
}

// A gzip-compressed tar of folder/<entry>, as a release archive is made.
inline QByteArray tarGz(const QString& folder, const QString& entry)
{
    QProcess tar;
    // With -C the entry sits at the archive's root, and "-" sends the archive to standard output.
    // The wait is 30 seconds.
    tar.start(QStringLiteral("/usr/bin/tar"), {QStringLiteral("-czf"), QStringLiteral("-"), QStringLiteral("-C"), folder, entry});
    EXPECT_TRUE(tar.waitForFinished(30000));
    EXPECT_EQ(tar.exitCode(), 0);
    return tar.readAllStandardOutput();
}

// A feed of one release whose archive lies at archive, signed with signature.
inline QByteArray feedWith(const QString& build, const QString& archive, const QString& signature,
                           const QString& description = {})
{
    // build is used as the version and "2." plus build as the short version. The archive URL is
    // escaped for the attribute, the description goes inside CDATA, and the signature is inserted
    // as given.
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<rss version=\"2.0\" xmlns:update=\"https://quillmere.app/xml-namespaces/update\">"
                           "<channel><item><title>Quillmere</title><link>https://quillmere.app/releases/")
            + build + QStringLiteral("</link><description><![CDATA[") + description
            + QStringLiteral("]]></description><enclosure url=\"") + archive.toHtmlEscaped()
            + QStringLiteral("\" update:version=\"") + build + QStringLiteral("\" update:shortVersionString=\"2.")
            + build + QStringLiteral("\" update:signature=\"") + signature
            + QStringLiteral("\" type=\"application/octet-stream\"/></item></channel></rss>\n"))
        .toUtf8();
}

// A local HTTPS server whose answers a test sets per path.
class UpdateServer {
public:
    // The reply callback may run while a test calls serve, so both lock the same mutex. A path
    // with no reply set gets 404.
    UpdateServer()
        : m_server([this](const TestHttpsServer::Request& request) {
            QMutexLocker lock(&m_mutex);
            const auto found = m_replies.find(request.path);
            return found == m_replies.end() ? TestHttpsServer::Reply {404, "not here"} : found->second;
        })
    {
    }
    void serve(const QByteArray& path, TestHttpsServer::Reply reply)
    {
        QMutexLocker lock(&m_mutex);
        // A later reply for the same path replaces the earlier one.
        m_replies[path] = std::move(reply);
    }
    QString url(const QString& path) const { return m_server.url(path).toString(); }
    std::vector<TestHttpsServer::Request> requests() const { return m_server.requests(); }

private:
    // Declared before m_server, so they are built before the server can call the callback and
    // destroyed after the server is gone.
    QMutex m_mutex;
    std::map<QByteArray, TestHttpsServer::Reply> m_replies;
    TestHttpsServer m_server;
};

} // namespace quillmere::test
