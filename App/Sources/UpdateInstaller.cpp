/*
 * Installs a signed update archive beside the running bundle in two calls. prepare first refuses
 * if the bundle or its folder is not the user's, the public key is unusable or the address is not
 * HTTPS. It then downloads the archive, verifies its Ed25519 signature over the raw bytes, unpacks
 * it with tar into a hidden temporary folder beside the bundle, and checks that the single bundle
 * inside has the expected identifier, build and executable. swapIn then trades that bundle for the
 * current one. Every failure is thrown as UpdateInstallError with a reason that textKey maps to a
 * string key.
 */
#include "UpdateInstaller.h"
#include "AppLog.h"

#include "UpdateSignature.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/LaunchError.h"
#include "QuillmereCore/Identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quillmere {
namespace {

using Reason = UpdateInstallError::Reason;

// Unpacking a few megabytes takes seconds; a tool that hangs is ended.
constexpr auto unpackDeadline = std::chrono::seconds(120);

// Being [[noreturn]], refuse can end a failed check without a return statement after it.
[[noreturn]] void refuse(Reason reason, const QString& detail)
{
    throw UpdateInstallError(reason, detail);
}

bool isOwnersAndWritable(const QString& path)
{
    // lstat judges a symbolic link as the link itself, so a link to a folder never passes S_ISDIR.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // Ownership, not access(): a program run as root may write anywhere, yet
    // a folder its owner made read-only is not to be changed under them.
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & S_IWUSR) != 0;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

UpdateInstallError::UpdateInstallError(Reason reason, const QString& detail)
    : std::runtime_error(detail.toStdString())
    , m_reason(reason)
{
}

QString UpdateInstallError::textKey() const
{
    switch (m_reason) {
    case Reason::notUsersToWrite:
        return QStringLiteral("update.error.notUsersToWrite");
    case Reason::noPublicKey:
        return QStringLiteral("update.error.noPublicKey");
    case Reason::notHttps:
        return QStringLiteral("update.error.notHttps");
    case Reason::download:
        return QStringLiteral("update.error.download");
    case Reason::signature:
        return QStringLiteral("update.error.signature");
    case Reason::unpack:
        return QStringLiteral("update.error.unpack");
    case Reason::content:
        return QStringLiteral("update.error.content");
    case Reason::swap:
        return QStringLiteral("update.error.swap");
    }
    // Reached only when m_reason holds a value outside the enumerators, since each case above
    // returns.
    return QStringLiteral("update.error.download");
}

// A template for QTemporaryDir: for /home/u/Apps/Q.app it is /home/u/Apps/.Q.app-update-XXXXXX,
// with the X's replaced when the folder is made. Because it sits in the bundle's own folder, both
// stay on one file system, which rename requires.
UpdateInstaller::Prepared::Prepared(const QString& besides)
    : m_folder(QFileInfo(besides).absolutePath() + QStringLiteral("/.") + QFileInfo(besides).fileName()
               + QStringLiteral("-update-XXXXXX"))
{
}

UpdateInstaller::UpdateInstaller(Setup setup)
    : m_setup(std::move(setup))
{
}

bool UpdateInstaller::isUsersToWrite(const QString& bundlePath)
{
    const QFileInfo bundle(bundlePath);
    // Both the bundle and its parent must pass, because the swap renames entries inside the
    // parent.
    return isOwnersAndWritable(bundle.absoluteFilePath()) && isOwnersAndWritable(bundle.absolutePath());
}

QByteArray UpdateInstaller::download(const AppcastItem& item) const
{
    HttpsRequest request;
    request.url = item.archive;
    request.timeoutSeconds = timeoutSeconds;
    request.largestAnswer = largestArchive;
    request.headers = {{"User-Agent", QStringLiteral("Quillmere/") + item.release.build}};
    HttpsAnswer answer;
    try {
        answer = HttpsClient(LogCategory::updates, m_setup.transfer).send(request);
    } catch (const TransferError& error) {
        // Transport failures and any status other than 200 both become Reason::download.
        refuse(Reason::download, QString::fromUtf8(error.what()));
    }
    if (answer.status != 200)
        refuse(Reason::download, QStringLiteral("The archive's server answered ") + QString::number(answer.status));
    return answer.body;
}

void UpdateInstaller::unpack(const QByteArray& archive, const QString& into) const
{
    const QString archivePath = into + QStringLiteral("/archive");
    const QString unpacked = into + QStringLiteral("/unpacked");
    QFile file(archivePath);
    // A short write or a failed flush is refused before tar is given a partial archive.
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size() || !file.flush())
        refuse(Reason::unpack, file.errorString());
    file.close();
    // mkdir rather than mkpath: the unpacked folder must be new inside the freshly made temporary
    // folder.
    if (!QDir().mkdir(unpacked))
        refuse(Reason::unpack, QStringLiteral("No folder to unpack into at ") + unpacked);
    // Owners of the archive's files mean nothing here: everything is the user's.
    ChildProcess tar(SystemRoot(), m_setup.tar,
                     {QStringLiteral("-x"), QStringLiteral("-z"), QStringLiteral("--no-same-owner"),
                      QStringLiteral("-f"), archivePath, QStringLiteral("-C"), unpacked});
    Termination ended;
    try {
        tar.start();
        QByteArray output;
        const QDeadlineTimer deadline(unpackDeadline);
        // Output is read with a 64 KiB cap under the same deadline as the wait. If either step
        // fails, the whole process group is killed, and reap collects the process so that ended is
        // set before the checks below.
        if (!tar.readOutput(output, deadline, 64 * 1024) || !tar.waitForExit(deadline))
            tar.signalGroup(SIGKILL);
        ended = tar.reap();
    } catch (const LaunchError& error) {
        refuse(Reason::unpack, error.description());
    } catch (const std::system_error& error) {
        refuse(Reason::unpack, QString::fromUtf8(error.what()));
    }
    // The archive is removed before the exit status is judged, so it goes whether tar succeeded or
    // failed. After a thrown launch error it stays in the temporary folder, which goes away when
    // that folder is dropped.
    QFile::remove(archivePath);
    // Ending by a signal or with any nonzero exit counts as an unpack failure; the status reported
    // is whatever reap recorded.
    if (ended.reason != Termination::Reason::exit || ended.status != 0)
        refuse(Reason::unpack, m_setup.tar + QStringLiteral(" ended with status ") + QString::number(ended.status));
}

std::unique_ptr<UpdateInstaller::Prepared> UpdateInstaller::prepare(const AppcastItem& item) const
{
    // These local checks come before any network traffic.
    if (!isUsersToWrite(m_setup.bundlePath))
        refuse(Reason::notUsersToWrite, m_setup.bundlePath + QStringLiteral(" is not the user's to change"));
    if (!UpdateSignature::isPublicKey(m_setup.publicKey))
        refuse(Reason::noPublicKey, QStringLiteral("No update public key in the application's Info.plist"));
    if (!HttpsClient::isHttps(item.archive))
        refuse(Reason::notHttps, QStringLiteral("The archive's address is not HTTPS: ")
                                     + item.archive.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));

    const QByteArray archive = download(item);
    // Nothing of the archive is looked at before its signature holds.
    if (!UpdateSignature::verify(m_setup.publicKey, item.signature, archive))
        refuse(Reason::signature, QStringLiteral("The archive's signature does not match the application's key"));

    std::unique_ptr<Prepared> prepared(new Prepared(m_setup.bundlePath));
    // isValid is false when the folder could not be created beside the bundle.
    if (!prepared->m_folder.isValid())
        refuse(Reason::unpack, prepared->m_folder.errorString());
    unpack(archive, prepared->m_folder.path());

    // One application bundle of the offered build: a signed archive of an
    // older build is no way back to it.
    const QDir unpacked(prepared->m_folder.path() + QStringLiteral("/unpacked"));
    const QFileInfoList entries = unpacked.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // There must be exactly one entry, hidden ones included, and it must be a real folder whose
    // name ends in .app; a symlink or any extra entry is refused.
    if (entries.size() != 1 || entries.front().isSymLink() || !entries.front().isDir()
        || !entries.front().fileName().endsWith(QLatin1String(".app")))
        refuse(Reason::content, QStringLiteral("The archive does not hold one application bundle"));
    const Bundle bundle(entries.front().absoluteFilePath());
    const QVariantMap info = bundle.infoDictionary();
    const QFileInfo executable(bundle.executablePath());
    // CFBundleVersion must equal the feed's build exactly, so the bundle cannot be any build other
    // than the one offered.
    if (info.value(QStringLiteral("CFBundleIdentifier")).toString() != Identity::bundleID
        || info.value(QStringLiteral("CFBundleVersion")).toString() != item.release.build
        || bundle.executablePath().isEmpty() || !executable.isFile() || !executable.isExecutable())
        refuse(Reason::content, QStringLiteral("The archive's bundle is not Quillmere build ") + item.release.build);
    // Set only after every check has passed, so swapIn always receives a bundle that was checked.
    prepared->m_bundle = bundle.bundlePath();
    return prepared;
}

void UpdateInstaller::swapIn(Prepared& prepared) const
{
    const QByteArray incoming = QFile::encodeName(prepared.m_bundle);
    const QByteArray current = QFile::encodeName(QFileInfo(m_setup.bundlePath).absoluteFilePath());
    // One exchange: at every moment one whole bundle stands at the path.
    if (::renameat2(AT_FDCWD, incoming.constData(), AT_FDCWD, current.constData(), RENAME_EXCHANGE) == 0)
        return;
    const int error = errno;
    // Only the errors that say exchange is unavailable lead to the fallback; any other error is
    // refused with nothing moved.
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP)
        refuse(Reason::swap, errnoText(error));
    // A file system without exchange: the old bundle steps aside, the new one
    // takes its place, and the old one returns should that fail.
    const QByteArray aside = QFile::encodeName(prepared.m_folder.path() + QStringLiteral("/previous.app"));
    // Between this rename and the next one, no bundle stands at the path.
    if (std::rename(current.constData(), aside.constData()) != 0)
        refuse(Reason::swap, errnoText(errno));
    if (std::rename(incoming.constData(), current.constData()) != 0) {
        // The error is kept here because the restore attempt below overwrites errno.
        const int failed = errno;
        if (std::rename(aside.constData(), current.constData()) != 0) {
            // Kept where it is, never removed with the unpacked update.
            prepared.m_folder.setAutoRemove(false);
            qCCritical(appLog(), "Update: the old bundle could not return from %s: %s", aside.constData(),
                       qUtf8Printable(errnoText(errno)));
        }
        refuse(Reason::swap, errnoText(failed));
    }
}

} // namespace quillmere
