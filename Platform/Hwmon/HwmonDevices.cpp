/*
 * Finds the hardware-monitoring devices in the system root's sysfs, lists their temperature and
 * fan channels, and reads channel values. devices takes each "hwmon<N>" folder in numeric order
 * and uses the folder itself, or else its "device" subfolder, whichever is the first to hold a
 * readable name. temperatures and fans then list the channels that have an "_input" file there and
 * build their file paths, which reading parses later. entries is a cheaper listing with file
 * serial numbers, so a caller can tell when the channels must be found again.
 */
#include "Platform/Hwmon/HwmonDevices.h"

#include "Platform/SystemRoot/SysfsPath.h"
#include "Platform/SystemRoot/SystemFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>

#include <algorithm>

namespace quillmere {
namespace {

// A reading, a name or a label is one short line.
constexpr qint64 attributeLimit = 128;

// None when the file cannot be read or holds only whitespace; the trailing newline sysfs writes is
// trimmed off.
std::optional<QString> text(const QString& file)
{
    const auto contents = SystemFile::read(file, attributeLimit);
    if (!contents)
        return std::nullopt;
    const QString trimmed = QString::fromUtf8(*contents).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// A channel file's text as its whole number.
std::optional<std::int64_t> wholeNumber(const std::optional<QByteArray>& contents)
{
    if (!contents)
        return std::nullopt;
    // "45000\n" trims to "45000" and gives 45000; anything that is not a whole number gives none.
    return SystemFile::decimal<std::int64_t>(contents->trimmed());
}

// The numbers of the entries of a folder whose names are prefix, a number and
// suffix ("hwmon3", "temp2_input"), in ascending order.
std::vector<int> numbered(const QString& folder, const QString& prefix, const QString& suffix)
{
    std::vector<int> numbers;
    for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // The name must be longer than prefix and suffix together, so at least one digit sits
        // between them: "temp_input" and "temp2_label" are passed over.
        if (entry.size() <= prefix.size() + suffix.size() || !entry.startsWith(prefix) || !entry.endsWith(suffix))
            continue;
        const QString digits = entry.sliced(prefix.size(), entry.size() - prefix.size() - suffix.size());
        const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
        // At most six digits keeps toInt within int range. Leading zeros are accepted
        // ("temp01_input" gives 1).
        if (digits.size() <= 6 && std::all_of(digits.cbegin(), digits.cend(), isDigit))
            numbers.push_back(digits.toInt());
    }
    // entryList orders names as text; sorting the numbers puts hwmon10 after hwmon2.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

HwmonDevices::HwmonDevices(SystemRoot root)
    : m_root(std::move(root))
{
}

std::optional<std::int64_t> HwmonDevices::reading(const QString& file)
{
    return wholeNumber(SystemFile::read(file, attributeLimit));
}

std::optional<std::int64_t> HwmonDevices::reading(KeptFiles& files, const QString& file)
{
    return wholeNumber(files.read(file, attributeLimit));
}

std::vector<HwmonDevices::Entry> HwmonDevices::entries() const
{
    std::vector<Entry> found;
    // readdir gives each entry's d_ino, used as its serial; a class folder that cannot be opened
    // gives an empty list.
    DIR* listing = ::opendir(QFile::encodeName(m_root.path(QStringLiteral("/sys/class/hwmon"))).constData());
    if (listing == nullptr)
        return found;
    while (const dirent* entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            found.push_back({name, std::uint64_t(entry->d_ino)});
    }
    ::closedir(listing);
    // Sorting makes the list comparable between calls whatever order readdir returns.
    std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return found;
}

std::vector<int> HwmonDevices::channels(const QString& folder, const QString& kind)
{
    return numbered(folder, kind, QStringLiteral("_input"));
}

std::vector<HwmonDevices::Device> HwmonDevices::devices() const
{
    const QString classFolder = QStringLiteral("/sys/class/hwmon");
    std::vector<Device> found;
    // The paths are built without the root so that SysfsPath::resolved can place them under it and
    // follow the links.
    for (const int number : numbered(m_root.path(classFolder), QStringLiteral("hwmon"), QString())) {
        const QString device = classFolder + QStringLiteral("/hwmon") + QString::number(number);
        // The device folder is tried before its "device" subfolder. A candidate that does not
        // resolve is skipped, and break keeps the first one whose name reads.
        for (const QString& candidate : {device, device + QStringLiteral("/device")}) {
            const auto folder = SysfsPath::resolved(m_root, candidate);
            if (!folder)
                continue;
            if (const auto name = text(*folder + QStringLiteral("/name"))) {
                found.push_back({*folder, *name});
                break;
            }
        }
    }
    return found;
}

std::vector<HwmonDevices::Temperature> HwmonDevices::temperatures() const
{
    std::vector<Temperature> found;
    for (const Device& device : devices()) {
        for (const int channel : channels(device.folder, QStringLiteral("temp"))) {
            const QString stem = device.folder + QStringLiteral("/temp") + QString::number(channel);
            const QString label = text(stem + QStringLiteral("_label"))
                                      .value_or(QStringLiteral("temp") + QString::number(channel));
            found.push_back({device.name + u' ' + label, stem + QStringLiteral("_input")});
        }
    }
    return found;
}

std::vector<HwmonDevices::Fan> HwmonDevices::fans() const
{
    std::vector<Fan> found;
    for (const Device& device : devices()) {
        for (const int channel : channels(device.folder, QStringLiteral("fan"))) {
            const QString stem = device.folder + QStringLiteral("/fan") + QString::number(channel);
            const auto limit = [&](const char* suffix) {
                const QString file = stem + QLatin1String(suffix);
                // A limit file that is not a regular file gives an empty path, which means the
                // driver gives no such limit.
                return QFileInfo(file).isFile() ? file : QString();
            };
            found.push_back({stem + QStringLiteral("_input"), limit("_min"), limit("_max")});
        }
    }
    return found;
}

} // namespace quillmere
