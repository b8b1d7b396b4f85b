/*
 * Checks signature checks on archives and the whole in-place update of an application bundle. The
 * fixture writes an installed bundle of build 1, packs a build 2 release, serves it over local
 * HTTPS and signs it with a throwaway key. install() runs prepare and then swapIn, turning a
 * thrown UpdateInstallError into its reason. The tests cover a successful swap, a prepared bundle
 * dropped without being used, failures that leave the old bundle byte for byte, a missing key, and
 * which folders may be updated in place.
 */
#include "UpdateFixture.h"

#include "UpdateInstaller.h"
#include "UpdateSignature.h"

#include "Platform/Bundle/Bundle.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

using test::TestHttpsServer;

// A signature holds only for the same key and exactly the same bytes. Empty, non-Base64 or wrongly
// sized signatures and keys are rejected, not thrown.
TEST(UpdateSignature, VerifiesOnlyTheKeysSignatureOfTheSameBytes)
{
    const test::TestSigningKey key;
    const test::TestSigningKey other;
    const QByteArray data = "the archive";
    const QString signature = key.sign(data);
    struct Case {
        const char* name;
        QString publicKey;
        QString signature;
        QByteArray data;
        bool holds;
    };
    const Case cases[] = {
        {"the key's signature of the bytes", key.publicKey(), signature, data, true},
        {"one byte more", key.publicKey(), signature, data + "!", false},
        {"the bytes cut short", key.publicKey(), signature, data.chopped(1), false},
        {"another key's signature", key.publicKey(), other.sign(data), data, false},
        {"checked against another key", other.publicKey(), signature, data, false},
        {"no signature", key.publicKey(), QString(), data, false},
        {"a signature that is no Base64", key.publicKey(), QStringLiteral("not*base64"), data, false},
        {"a signature of the wrong size", key.publicKey(), QString::fromLatin1(QByteArray(63, 'x').toBase64()), data, false},
        {"no key", QString(), signature, data, false},
        {"a key of the wrong size", QString::fromLatin1(QByteArray(31, 'k').toBase64()), signature, data, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdateSignature::verify(c.publicKey, c.signature, c.data), c.holds);
    }
    EXPECT_TRUE(UpdateSignature::isPublicKey(key.publicKey()));
    EXPECT_FALSE(UpdateSignature::isPublicKey(QStringLiteral("AAAA")));
}

// An installed bundle of build 1 in a folder of the user's, and a release of
// build 2 whose signed archive the local server serves.
class UpdateInstallerTest : public ::testing::Test {
protected:
    // The order matters: the archive has to exist before it is served and signed, and before is
    // snapshotted only once the installed bundle is written.
    UpdateInstallerTest()
    {
        test::writeBundle(bundle(), QStringLiteral("1"));
        test::writeBundle(release.filePath(QStringLiteral("Quillmere.app")), QStringLiteral("2"));
        archive = test::tarGz(release.path(), QStringLiteral("Quillmere.app"));
        server.serve("/Quillmere-2.tar.gz", {200, archive});
        item.release = {QStringLiteral("2"), QStringLiteral("2.2")};
        item.archive = QUrl(server.url(QStringLiteral("/Quillmere-2.tar.gz")));
        item.signature = key.sign(archive);
        before = test::contentsOf(bundle());
    }
    // The destructor body runs before the QTemporaryDir members are destroyed, so the folder is
    // writable again by the time they delete it.
    ~UpdateInstallerTest() override
    {
        // A read-only folder of a test is made writable again to be removed.
        QFile::setPermissions(apps(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString apps() const { return folder.filePath(QStringLiteral("Applications")); }
    QString bundle() const { return apps() + QStringLiteral("/Quillmere.app"); }
    UpdateInstaller installer() const
    {
        // The client configuration lets the installer accept the test server's HTTPS certificate.
        return UpdateInstaller({bundle(), key.publicKey(), TestHttpsServer::clientConfiguration()});
    }
    // Tries the whole install; the reason it failed, or none when it did not.
    std::optional<UpdateInstallError::Reason> install() const
    {
        // Any error of another type is not caught and escapes to the test.
        try {
            const UpdateInstaller doing = installer();
            auto prepared = doing.prepare(item);
            doing.swapIn(*prepared);
        } catch (const UpdateInstallError& error) {
            return error.reason();
        }
        return std::nullopt;
    }
    // Only the bundle itself stays beside the bundle: nothing unpacked is left.
    QStringList besideTheBundle() const
    {
        // Hidden entries are listed too, so a leftover dot-prefixed staging folder would show.
        return QDir(apps()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir folder;
    QTemporaryDir release;
    test::TestSigningKey key;
    test::UpdateServer server;
    QByteArray archive;
    AppcastItem item;
    std::map<QString, std::pair<QByteArray, int>> before;
};

TEST_F(UpdateInstallerTest, ASignedArchiveReplacesTheBundleInOneStep)
{
    const QByteArray oldExecutable = test::readFile(bundle() + QStringLiteral("/Contents/MacOS/Quillmere"));
    // An empty optional means no error was thrown.
    ASSERT_FALSE(install());
    EXPECT_EQ(test::contentsOf(bundle()), test::contentsOf(release.filePath(QStringLiteral("Quillmere.app"))));
    EXPECT_EQ(Bundle(bundle()).objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString(), QStringLiteral("2"));
    EXPECT_NE(test::readFile(bundle() + QStringLiteral("/Contents/MacOS/Quillmere")), oldExecutable);
    EXPECT_TRUE(QFileInfo(Bundle(bundle()).executablePath()).isExecutable());
    EXPECT_EQ(besideTheBundle(), QStringList {QStringLiteral("Quillmere.app")});
    // Exactly one download, and it identifies itself with a Quillmere user agent.
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests().front().headers.at("user-agent").startsWith("Quillmere/"));
}

TEST_F(UpdateInstallerTest, UntilItIsSwappedInTheNewBundleWaitsBesideTheOld)
{
    const UpdateInstaller doing = installer();
    QString waiting;
    {
        const auto prepared = doing.prepare(item);
        waiting = prepared->bundlePath();
        // The prepared bundle is staged as a hidden sibling in the same folder, and the installed
        // bundle is untouched until swapIn.
        EXPECT_TRUE(waiting.startsWith(apps() + QStringLiteral("/.Quillmere.app-update-"))) << waiting.toStdString();
        EXPECT_EQ(test::contentsOf(bundle()), before);
    }
    // Dropped unused, it leaves nothing behind.
    EXPECT_FALSE(QFileInfo::exists(waiting));
    EXPECT_EQ(besideTheBundle(), QStringList {QStringLiteral("Quillmere.app")});
    EXPECT_EQ(test::contentsOf(bundle()), before);
}

// Each case changes one thing and expects a given reason, and then the old bundle unchanged with
// nothing left beside it.
TEST_F(UpdateInstallerTest, AnyFailureLeavesTheOldBundleByteForByte)
{
    const QByteArray notAnArchive = "plain bytes, no tar";
    test::writeBundle(release.filePath(QStringLiteral("older/Quillmere.app")), QStringLiteral("0"));
    const QByteArray olderArchive = test::tarGz(release.filePath(QStringLiteral("older")), QStringLiteral("Quillmere.app"));
    test::writeBundle(release.filePath(QStringLiteral("other/Other.app")), QStringLiteral("2"),
                      {{QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.example.Other")}});
    const QByteArray otherArchive = test::tarGz(release.filePath(QStringLiteral("other")), QStringLiteral("Other.app"));
    struct Case {
        const char* name;
        std::function<void(AppcastItem&, test::UpdateServer&)> arrange;
        UpdateInstallError::Reason reason;
    };
    const Case cases[] = {
        {"signed by another key",
         [](AppcastItem& i, test::UpdateServer&) { i.signature = test::TestSigningKey().sign("x"); },
         UpdateInstallError::Reason::signature},
        {"no signature", [](AppcastItem& i, test::UpdateServer&) { i.signature.clear(); },
         UpdateInstallError::Reason::signature},
        {"cut short on the way, the whole one signed",
         [this](AppcastItem&, test::UpdateServer& s) { s.serve("/Quillmere-2.tar.gz", {200, archive.left(archive.size() / 2)}); },
         UpdateInstallError::Reason::signature},
        {"a signed archive that is no tar",
         [this, &notAnArchive](AppcastItem& i, test::UpdateServer& s) {
             s.serve("/Quillmere-2.tar.gz", {200, notAnArchive});
             i.signature = key.sign(notAnArchive);
         },
         UpdateInstallError::Reason::unpack},
        {"a signed archive of an older build",
         [this, &olderArchive](AppcastItem& i, test::UpdateServer& s) {
             s.serve("/Quillmere-2.tar.gz", {200, olderArchive});
             i.signature = key.sign(olderArchive);
         },
         UpdateInstallError::Reason::content},
        {"a signed archive of another application",
         [this, &otherArchive](AppcastItem& i, test::UpdateServer& s) {
             s.serve("/Quillmere-2.tar.gz", {200, otherArchive});
             i.signature = key.sign(otherArchive);
         },
         UpdateInstallError::Reason::content},
        {"a plain-HTTP link",
         [](AppcastItem& i, test::UpdateServer&) { i.archive.setScheme(QStringLiteral("http")); },
         UpdateInstallError::Reason::notHttps},
        {"the archive is not there", [](AppcastItem& i, test::UpdateServer&) { i.archive.setPath(QStringLiteral("/gone")); },
         UpdateInstallError::Reason::download},
        {"a read-only bundle folder",
         [this](AppcastItem&, test::UpdateServer&) { QFile::setPermissions(apps(), QFile::ReadOwner | QFile::ExeOwner); },
         UpdateInstallError::Reason::notUsersToWrite},
    };
    // install() reads the fixture's item, so the changed copy is swapped in for the call and
    // swapped back afterwards. The server reply and the folder mode are then reset, so no case
    // leaks into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppcastItem arranged = item;
        c.arrange(arranged, server);
        std::swap(item, arranged);
        EXPECT_EQ(install(), c.reason);
        std::swap(item, arranged);
        server.serve("/Quillmere-2.tar.gz", {200, archive});
        // Write permission is restored before the snapshot, for the next case.
        QFile::setPermissions(apps(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(test::contentsOf(bundle()), before);
        EXPECT_EQ(besideTheBundle(), QStringList {QStringLiteral("Quillmere.app")});
    }
}

TEST_F(UpdateInstallerTest, WithoutAPublicKeyNothingIsFetched)
{
    // An empty key, and a valid Base64 string too short to be a key.
    for (const QString& publicKey : {QString(), QStringLiteral("c2hvcnQ=")}) {
        SCOPED_TRACE(publicKey.toStdString());
        try {
            UpdateInstaller({bundle(), publicKey, TestHttpsServer::clientConfiguration()}).prepare(item);
            ADD_FAILURE() << "installed without a key";
        } catch (const UpdateInstallError& error) {
            EXPECT_EQ(error.reason(), UpdateInstallError::Reason::noPublicKey);
            EXPECT_EQ(error.textKey(), QStringLiteral("update.error.noPublicKey"));
        }
    }
    // No request reached the server, so the key is checked before anything is downloaded.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(test::contentsOf(bundle()), before);
}

// In place needs both the parent folder and the bundle to be writable by the user. A missing
// bundle, or a symbolic link to one, is refused.
TEST(UpdateInstaller, OnlyAFolderTheUserOwnsAndMayWriteIsUpdatedInPlace)
{
    QTemporaryDir folder;
    const QString bundle = folder.filePath(QStringLiteral("Quillmere.app"));
    ASSERT_TRUE(QDir().mkpath(bundle));
    EXPECT_TRUE(UpdateInstaller::isUsersToWrite(bundle));
    const auto writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(UpdateInstaller::isUsersToWrite(bundle));
    ASSERT_TRUE(QFile::setPermissions(folder.path(), writable));
    ASSERT_TRUE(QFile::setPermissions(bundle, QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(UpdateInstaller::isUsersToWrite(bundle));
    ASSERT_TRUE(QFile::setPermissions(bundle, writable));
    EXPECT_FALSE(UpdateInstaller::isUsersToWrite(folder.filePath(QStringLiteral("Missing.app"))));
    // A link to a bundle is not swapped: the link, not the bundle, would go.
    const QString link = folder.filePath(QStringLiteral("Linked.app"));
    ASSERT_TRUE(QFile::link(bundle, link));
    EXPECT_FALSE(UpdateInstaller::isUsersToWrite(link));
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
