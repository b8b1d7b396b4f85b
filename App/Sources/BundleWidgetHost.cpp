#include "BundleWidgetHost.h"

#include "Platform/Process/DetachedLaunch.h"
#include "Platform/Process/LaunchError.h"
#include "Platform/ProcessMemory/ProcessMemoryFacts.h"
#include "Platform/ProcessTable/ProcessTable.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace quillmere {

BundleWidgetHost::BundleWidgetHost(Bundle bundle, SystemRoot root)
    : m_bundle(std::move(bundle))
    , m_root(std::move(root))
{
}

QString BundleWidgetHost::executablePath() const
{
    return QDir(m_bundle.executablesPath()).filePath(executableName);
}

bool BundleWidgetHost::installed() const
{
    const QFileInfo file(executablePath());
    return file.isFile() && file.isExecutable();
}

bool BundleWidgetHost::isRunning() const
{
    // The processes name their executable by its real path.
    const QString wanted = QFileInfo(executablePath()).canonicalFilePath();
    if (wanted.isEmpty())
        return false;
    const QByteArray wantedBytes = QFile::encodeName(wanted);
    const ProcessMemoryFacts facts(m_root);
    const ProcessTable table(m_root);
    const uid_t user = facts.realUserID();
    char path[4096];
    for (const pid_t pid : facts.listAllPids()) {
        const int length = table.pidPath(pid, path, sizeof path);
        if (length <= 0 || QByteArrayView(path, length) != wantedBytes)
            continue;
        if (facts.userID(pid) == user)
            return true;
    }
    return false;
}

void BundleWidgetHost::start()
{
    if (!installed())
        throw LaunchError(executablePath(), ENOENT);
    launchDetached(executablePath(), {});
}

} // namespace quillmere
