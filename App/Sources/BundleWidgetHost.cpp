/*
 * Finds the widget host program in the bundle's executables folder and tells whether it runs from
 * the owner of the host's name on the bus. It launches the program detached.
 */
#include "BundleWidgetHost.h"

#include "Platform/Process/DetachedLaunch.h"
#include "Platform/Process/LaunchError.h"
#include "Platform/WidgetCenter/WidgetCenter.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace quillmere {

BundleWidgetHost::BundleWidgetHost(Bundle bundle, QDBusConnection bus)
    : m_bundle(std::move(bundle))
    , m_owner(QString::fromLatin1(WidgetHostBus::service), std::move(bus))
{
}

BundleWidgetHost::~BundleWidgetHost() = default;

QString BundleWidgetHost::executablePath() const
{
    return QDir(m_bundle.executablesPath()).filePath(executableName);
}

bool BundleWidgetHost::installed() const
{
    const QFileInfo file(executablePath());
    // A file that is present but not executable counts as not installed.
    return file.isFile() && file.isExecutable();
}

bool BundleWidgetHost::isRunning() const
{
    return m_owner.owned();
}

void BundleWidgetHost::start()
{
    // A missing program fails as ENOENT with its path, before any launch is tried.
    if (!installed())
        throw LaunchError(executablePath(), ENOENT);
    launchDetached(executablePath(), {});
}

} // namespace quillmere
