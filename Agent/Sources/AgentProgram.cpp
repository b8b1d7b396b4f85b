#include "AgentProgram.h"

#include "AgentCommandLine.h"

#include "Platform/BootClock/BootClock.h"
#include "Platform/Bundle/Bundle.h"
#include "Platform/Notify/DBusNotificationCenter.h"
#include "QuillmereCore/Identity.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereHardware/DiagnosticsReport.h"
#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/HardwareSnapshot.h"
#include "QuillmereHardware/IOKitBatterySource.h"

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace quillmere {

namespace {

const QLoggingCategory& log()
{
    return Logger::quillmere(LogCategory::agent);
}

void printJSON(const QByteArray& document)
{
    std::fwrite(document.constData(), 1, std::size_t(document.size()), stdout);
    std::fflush(stdout);
}

[[noreturn]] void fail(const QString& message)
{
    qCCritical(log(), "%s", qUtf8Printable(message));
    std::fprintf(stderr, "QuillmereAgent: %s\n", qUtf8Printable(message));
    std::exit(1);
}

// Waits on the boot clock, so that time asleep counts.
void sleepOnBootClock(double seconds)
{
    timespec deadline {};
    clock_gettime(CLOCK_BOOTTIME, &deadline);
    deadline.tv_sec += static_cast<time_t>(seconds);
    while (clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &deadline, nullptr) != 0) {
    }
}

QString versionText()
{
    const QVariant version = Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"));
    return version.typeId() == QMetaType::QString ? version.toString() : QStringLiteral("?");
}

} // namespace

int runAgent(const QStringList& arguments)
{
    const SystemRoot root = SystemRoot::fromEnvironment();
    auto notifications = std::make_shared<DBusNotificationCenter>(root);
    const Hardware hardware = Hardware::live(root, notifications);

    const AgentMode mode = agentMode(arguments);
    if (mode == AgentMode::diagnostics) {
        printJSON(DiagnosticsReport::capture(hardware, versionText(), root).encoded());
        return 0;
    }
    if (mode == AgentMode::reading) {
        printJSON(HardwareSnapshot::capture(hardware, 8, root).encoded());
        return 0;
    }

    std::optional<SharedContainer> container;
    try {
        container = SharedContainer::current();
    } catch (const std::exception& error) {
        fail(QStringLiteral("No shared container: ") + QString::fromUtf8(error.what()));
    }

    if (mode == AgentMode::check) {
        const SettingsStore settings(*container, *notifications);
        printJSON(checkDocument(Identity::appGroup(Bundle::main()).value_or(QString()), container->root(),
                                QFileInfo::exists(settings.file()), settings.load().language));
        return 0;
    }

    if (!IOKitBatterySource(root).isPresent()) {
        // Staying alive keeps the service manager from starting the agent
        // again and again on a machine that has nothing to record.
        qCInfo(log(), "No battery: nothing to record");
        for (;;)
            sleepOnBootClock(86400);
    }

    fail(QStringLiteral("Recording is not available in this build"));
}

} // namespace quillmere
