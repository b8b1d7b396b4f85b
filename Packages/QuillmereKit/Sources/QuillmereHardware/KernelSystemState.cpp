#include "QuillmereHardware/KernelSystemState.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace quillmere {
namespace {

// The graphics bit of the root domain's "System Capabilities".
constexpr std::int64_t graphicsCapability = 2;

} // namespace

KernelSystemState::KernelSystemState(SystemRoot root)
    : m_root(root)
    , m_registry(root)
    , m_times(root)
{
}

SystemState KernelSystemState::read() const
{
    return {hasGraphics(), lastSleepOrBoot(), setupDate()};
}

bool KernelSystemState::hasGraphics() const
{
    const auto rootDomain = m_registry.firstService(QStringLiteral("IOPMrootDomain"));
    if (!rootDomain)
        return true;
    const auto capabilities = rootDomain->integer(QStringLiteral("System Capabilities"));
    if (!capabilities)
        return true;
    return (*capabilities & graphicsCapability) != 0;
}

std::optional<double> KernelSystemState::lastSleepOrBoot() const
{
    std::optional<double> latest;
    for (const char* name : {"kern.sleeptime", "kern.boottime"}) {
        const auto time = m_times.read(QString::fromLatin1(name));
        // A sleep time of 0 means the Mac has not slept since it booted.
        if (!time || time->seconds < 1)
            continue;
        const auto date = static_cast<double>(time->seconds);
        latest = latest ? std::max(*latest, date) : date;
    }
    return latest;
}

std::optional<double> KernelSystemState::setupDate() const
{
    const QByteArray path = QFile::encodeName(m_root.path(QString::fromLatin1(setupMarkerPath)));
    struct statx attributes {};
    if (::statx(AT_FDCWD, path.constData(), 0, STATX_BTIME, &attributes) != 0)
        return std::nullopt;
    // Not every file system records when a file was created.
    if ((attributes.stx_mask & STATX_BTIME) == 0)
        return std::nullopt;
    return static_cast<double>(attributes.stx_btime.tv_sec) + attributes.stx_btime.tv_nsec / 1e9;
}

} // namespace quillmere
