/*
 * Reads the power daemon's manual charge limit. read() first checks for Apple silicon and the
 * system version, then loads the preferences property list and passes its "policies" data to
 * manualLimit. manualLimit walks the keyed archive's root list and decodes each element with
 * Policy::decode until one qualifies. A failure after those two checks still reports the limit as
 * available, only without a percent.
 */
#include "QuillmereHardware/PowerdChargeLimit.h"

#include "QuillmereHardware/PropertyDictionary.h"


namespace quillmere {
namespace {

// The daemon's preferences are a few kilobytes; anything far larger is not them.
constexpr qint64 maximumFileSize = 1024 * 1024;

} // namespace

std::optional<PowerdChargeLimit::Policy> PowerdChargeLimit::Policy::decode(const KeyedArchive& archive,
                                                                           const QVariant& object)
{
    // Objects of any other class in the list give no policy, so manualLimit passes over them.
    if (archive.className(object) != QLatin1String(archivedClassName))
        return std::nullopt;
    // Integers and Booleans are kept in the object itself; texts are objects of their own.
    const PropertyDictionary fields(object.toMap());
    Policy policy;
    if (const auto reason = archive.objectForKey(object, QStringLiteral("reason")))
        policy.reason = archive.string(*reason);
    // A missing "soclimit" becomes 0, which lies outside 1 to 99, so such a policy never
    // qualifies.
    policy.limit = fields.integer(QStringLiteral("soclimit")).value_or(0);
    policy.terminated = fields.boolean(QStringLiteral("terminated"));
    return policy;
}

PowerdChargeLimit::PowerdChargeLimit(SystemRoot root)
    : m_root(std::move(root))
{
}

ChargeLimit PowerdChargeLimit::read() const
{
    if (Sysctl(m_root).integer(QStringLiteral("hw.optional.arm64")) != 1)
        return ChargeLimit::unavailable;
    if (!ProcessInfo(m_root).isOperatingSystemAtLeast(firstSupportedSystem))
        return ChargeLimit::unavailable;

    // Past the two checks the feature exists, so a missing or unexpected file means available with
    // no known percent.
    const ChargeLimit withoutPercent {true, std::nullopt};
    const auto preferences = m_root.propertyList(QLatin1String(file), maximumFileSize);
    if (!preferences || preferences->metaType().id() != QMetaType::QVariantMap)
        return withoutPercent;
    const QVariant policies = preferences->toMap().value(QStringLiteral("policies"));
    if (policies.metaType().id() != QMetaType::QByteArray)
        return withoutPercent;
    return ChargeLimit {true, manualLimit(policies.toByteArray())};
}

std::optional<std::int64_t> PowerdChargeLimit::manualLimit(const QByteArray& bytes)
{
    const auto archive = KeyedArchive::open(bytes);
    if (!archive)
        return std::nullopt;
    const auto root = archive->topObject(QLatin1String(KeyedArchive::rootKey));
    if (!root)
        return std::nullopt;
    const auto elements = archive->arrayElements(*root);
    if (!elements)
        return std::nullopt;
    // The first qualifying policy wins; elements that do not resolve are skipped rather than
    // ending the search.
    for (const QVariant& element : *elements) {
        const auto object = archive->resolve(element);
        if (!object)
            continue;
        const auto policy = Policy::decode(*archive, *object);
        if (policy && policy->reason == QStringLiteral("manualChargeLimit") && !policy->terminated
            && policy->limit >= 1 && policy->limit <= 99)
            return policy->limit;
    }
    return std::nullopt;
}

} // namespace quillmere
