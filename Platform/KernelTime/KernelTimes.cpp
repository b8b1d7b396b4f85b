#include "Platform/KernelTime/KernelTimes.h"

#include "Platform/ProcFiles/ProcText.h"
#include "Platform/Sysctl/KernelNames.h"

namespace quillmere {
namespace {

// The seconds of 0001-01-01 and of 9999-12-31T23:59:59 (UTC): the instants a
// date written as ISO-8601 text can name. No kernel hands out a time beyond
// them, and turning one into a date would overflow.
constexpr std::int64_t earliestSeconds = -62135596800;
constexpr std::int64_t latestSeconds = 253402300799;

std::optional<KernelTimeValue> timeValue(std::optional<std::int64_t> seconds, std::int32_t microseconds)
{
    if (!seconds || *seconds < earliestSeconds || *seconds > latestSeconds)
        return std::nullopt;
    return KernelTimeValue {*seconds, microseconds};
}

// The number after "<name> = " inside "{ sec = 1797316241, usec = 412803 }".
template<typename Number>
std::optional<Number> member(QByteArrayView text, QByteArrayView name)
{
    const QByteArray prefix = name.toByteArray() + " = ";
    const qsizetype at = text.indexOf(prefix);
    if (at < 0)
        return std::nullopt;
    const QByteArrayView rest = text.sliced(at + prefix.size());
    qsizetype length = 0;
    while (length < rest.size() && rest[length] != ',' && rest[length] != ' ')
        ++length;
    return SystemFile::decimal<Number>(rest.first(length));
}

} // namespace

KernelTimes::KernelTimes(SystemRoot root)
    : m_root(std::move(root))
{
}

std::optional<KernelTimeValue> KernelTimes::read(const QString& name) const
{
    if (name == QLatin1String("kern.boottime"))
        return bootTime();
    const auto text = KernelNames(m_root).bytes(name);
    if (!text)
        return std::nullopt;
    QByteArrayView value(*text);
    value.chop(1); // the terminating zero byte
    value = value.trimmed();
    if (!value.startsWith('{') || !value.contains('}'))
        return std::nullopt;
    value = value.first(value.indexOf('}'));
    const auto seconds = member<std::int64_t>(value, "sec");
    const auto microseconds = member<std::int32_t>(value, "usec");
    if (!microseconds)
        return std::nullopt;
    return timeValue(seconds, *microseconds);
}

std::optional<KernelTimeValue> KernelTimes::bootTime() const
{
    const auto stat = ProcText::readKept(m_root, QStringLiteral("/proc/stat"));
    if (!stat)
        return std::nullopt;
    const auto btime = ProcText::fieldsAfter(*stat, "btime");
    if (!btime || btime->size() != 1)
        return std::nullopt;
    return timeValue(SystemFile::decimal<std::int64_t>(btime->front()), 0);
}

} // namespace quillmere
