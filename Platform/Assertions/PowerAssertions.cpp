#include "Platform/Assertions/PowerAssertions.h"


namespace quillmere {

PowerAssertions::PowerAssertions(SystemRoot root)
    : m_root(std::move(root))
{
}

std::optional<PowerAssertions::ByProcess> PowerAssertions::copyAssertionsByProcess() const
{
    const auto dump = m_root.propertyList(QStringLiteral("/pmset/assertions.plist"));
    if (!dump || dump->metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap byKey = dump->toMap();
    ByProcess result;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        // The call keys its dictionary by number; a property list can only
        // hold text keys, so the dump writes the number in decimal.
        bool ok = false;
        const qint64 pid = it.key().toLongLong(&ok, 10);
        if (!ok || it.key() != QString::number(pid))
            return std::nullopt;
        result.emplace(pid, it.value());
    }
    return result;
}

} // namespace quillmere
