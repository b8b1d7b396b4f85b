/*
 * Builds the routing interface list from Linux files. For each interface line in proc/net/dev it
 * writes one zeroed message of interfaceInfoSize bytes, with the length, version, type, flags,
 * index and byte counters at the offsets NetworkInterfaces declares, and appends the messages back
 * to back. index() reads an interface's number from sys/class/net, and name() finds an interface
 * by trying index() on each entry there.
 */
#include "Platform/NetworkInterfaces/NetworkInterfaces.h"

#include "Platform/ProcFiles/ProcText.h"

#include <QDir>

#include <cstring>

namespace quillmere {
namespace {

// The routing messages' version.
constexpr std::uint8_t messageVersion = 5;

template<typename Value>
void store(QByteArray& message, std::size_t offset, Value value)
{
    // memcpy writes the value in the machine's own byte order and needs no alignment at the
    // offset.
    std::memcpy(message.data() + offset, &value, sizeof value);
}

bool isPlainInterfaceName(const QString& name)
{
    // The name becomes part of a path under sys/class/net, so a slash or a dot folder would lead
    // outside the interface's own folder.
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

ProcNetworkInterfaces::ProcNetworkInterfaces(SystemRoot root)
    : m_root(std::move(root))
{
}

std::optional<std::uint16_t> ProcNetworkInterfaces::index(const QString& name) const
{
    const auto text = ProcText::read(m_root, QStringLiteral("/sys/class/net/") + name + QStringLiteral("/ifindex"));
    if (!text)
        return std::nullopt;
    return SystemFile::decimal<std::uint16_t>(text->trimmed());
}

std::optional<QByteArray> ProcNetworkInterfaces::interfaceList() const
{
    const auto devices = ProcText::readKept(m_root, QStringLiteral("/proc/net/dev"));
    if (!devices)
        return std::nullopt;
    QByteArray list;
    for (const QByteArrayView line : ProcText::lines(*devices)) {
        // "  eth0: 1234 56 0 0 0 0 0 0 7890 12 0 …": received bytes first,
        // sent bytes ninth. The two heading lines have no colon before a number.
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QString name = QString::fromLatin1(line.first(colon).trimmed());
        const auto counters = ProcText::fields(line.sliced(colon + 1));
        if (!isPlainInterfaceName(name) || counters.size() < 9)
            continue;
        // For "eth0: 1234 56 0 0 0 0 0 0 7890 12", received is 1234 and sent is 7890; a line whose
        // two counters are not both numbers is skipped.
        const auto received = SystemFile::decimal<std::uint64_t>(counters[0]);
        const auto sent = SystemFile::decimal<std::uint64_t>(counters[8]);
        if (!received || !sent)
            continue;
        std::int32_t flags = 0;
        if (const auto text = ProcText::read(m_root, QStringLiteral("/sys/class/net/") + name + QStringLiteral("/flags"))) {
            bool ok = false;
            // Parsed in base 16, "0x9" gives 9, which has loopbackFlag set. Flags that cannot be
            // read stay 0.
            const int value = text->trimmed().toInt(&ok, 16); // "0x1003"
            if (ok)
                flags = value;
        }

        QByteArray message(static_cast<qsizetype>(interfaceInfoSize), '\0');
        store(message, lengthOffset, static_cast<std::uint16_t>(interfaceInfoSize));
        store(message, versionOffset, messageVersion);
        store(message, typeOffset, interfaceInfoType);
        store(message, flagsOffset, flags);
        store(message, indexOffset, index(name).value_or(0));
        store(message, bytesInOffset, *received);
        store(message, bytesOutOffset, *sent);
        list.append(message);
    }
    return list;
}

std::optional<QString> ProcNetworkInterfaces::name(std::uint16_t wanted) const
{
    // Index 0 is what messages carry for an interface without an index, so it names no interface.
    if (wanted == 0)
        return std::nullopt;
    const QStringList names = QDir(m_root.path(QStringLiteral("/sys/class/net"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (index(name) == wanted)
            return name;
    }
    return std::nullopt;
}

} // namespace quillmere
