/*
 * Reads the machine's product name, version and maker from the firmware's DMI files, and the
 * processor's name from cpuinfo, all under the system root. firmwareField() reads one field, trims
 * it and turns empty text and known fillers into none. model() and name() build on it, while
 * processor() scans cpuinfo on its own.
 */
#include "Platform/MachineFacts/LinuxMachineFacts.h"

#include "Platform/SystemRoot/SysfsPath.h"
#include "Platform/SystemRoot/SystemFile.h"

#include <QList>

#include <array>

namespace quillmere {
namespace {

// A firmware field holds at most 255 bytes and a line end.
constexpr qint64 fieldLimit = 256;
// A line or two per processor feature, times hundreds of processors.
constexpr qint64 cpuinfoLimit = 8 * 1024 * 1024;

// What firmware writes where its maker filled nothing in.
constexpr std::array fillers = {
    "To Be Filled By O.E.M.", "To be filled by O.E.M.", "System Product Name", "System Version", "Default string",
    "Not Applicable", "Not Specified", "None", "N/A", "O.E.M.", "OEM", "Type1ProductConfigId", "INVALID",
    "0123456789", "Undefined",
};

bool isFiller(const QString& text)
{
    for (const char* filler : fillers) {
        // The comparison ignores case, so "not specified" counts as a filler too.
        if (text.compare(QLatin1String(filler), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

LinuxMachineFacts::LinuxMachineFacts(SystemRoot root)
    : m_root(std::move(root))
{
}

std::optional<QString> LinuxMachineFacts::firmwareField(const char* field) const
{
    const auto folder = SysfsPath::resolved(m_root, QStringLiteral("/sys/class/dmi/id"));
    if (!folder)
        return std::nullopt;
    const auto contents = SystemFile::read(*folder + u'/' + QLatin1String(field), fieldLimit);
    if (!contents)
        return std::nullopt;
    const QString text = QString::fromUtf8(*contents).trimmed();
    if (text.isEmpty() || isFiller(text))
        return std::nullopt;
    return text;
}

std::optional<QString> LinuxMachineFacts::model() const
{
    return firmwareField("product_name");
}

std::optional<QString> LinuxMachineFacts::name() const
{
    // The maker is matched without case; when its version field is missing or a filler, the
    // product name is used after all.
    if (firmwareField("sys_vendor").value_or(QString()).compare(QLatin1String("LENOVO"), Qt::CaseInsensitive) == 0) {
        if (auto version = firmwareField("product_version"))
            return version;
    }
    return model();
}

std::optional<QString> LinuxMachineFacts::processor() const
{
    const auto cpuinfo = SystemFile::read(m_root.path(QStringLiteral("/proc/cpuinfo")), cpuinfoLimit);
    if (!cpuinfo)
        return std::nullopt;
    for (const QByteArray& line : cpuinfo->split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Only the text before the first colon is the key, so "model name\t: AMD Ryzen 7" matches
        // and yields "AMD Ryzen 7".
        if (colon < 0 || line.first(colon).trimmed() != "model name")
            continue;
        const QString name = QString::fromUtf8(line.sliced(colon + 1)).trimmed();
        // The first model name line decides; when its name is empty, no later line is looked at.
        return name.isEmpty() ? std::nullopt : std::optional(name);
    }
    return std::nullopt;
}

} // namespace quillmere
