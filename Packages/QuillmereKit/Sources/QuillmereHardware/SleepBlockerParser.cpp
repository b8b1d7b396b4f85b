/*
 * Filters raw power-management assertions down to the sleep-preventing ones and builds a
 * SleepBlocker from each. parse() walks the holders in ascending pid order, because it reads a
 * std::map. It hands each assertion to blockerFrom(), which checks the type and identifier and
 * fills in the names and start, and then it stable-sorts the result.
 */
#include "QuillmereHardware/SleepBlockerParser.h"

#include "QuillmereHardware/PropertyDictionary.h"

#include <QDateTime>

#include <algorithm>

namespace quillmere {
namespace {

// The value under key when it is a text, taken as it is (not trimmed).
std::optional<QString> textAt(const QVariantMap& assertion, const QString& key)
{
    const QVariant value = assertion.value(key);
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<SleepBlocker> blockerFrom(std::int32_t pid, const QVariantMap& assertion,
                                        const ProcessNameLookup& processName)
{
    // An AssertType that is missing, is not a text, or is not one of the three types drops the
    // assertion.
    const auto type = textAt(assertion, QStringLiteral("AssertType"));
    if (!type || !SleepBlockerParser::types().contains(*type))
        return std::nullopt;

    const PropertyDictionary numbers(assertion);
    // GlobalUniqueID is preferred and AssertionId is the fallback; with neither, the assertion is
    // dropped.
    auto id = numbers.integer(QStringLiteral("GlobalUniqueID"));
    if (!id)
        id = numbers.integer(QStringLiteral("AssertionId"));
    if (!id)
        return std::nullopt;

    SleepBlocker blocker;
    blocker.id = *id;
    blocker.pid = pid;
    // The holder's name comes from the assertion's own Process Name text, else from the lookup,
    // else from a label such as "pid 42".
    if (const auto name = textAt(assertion, QStringLiteral("Process Name")))
        blocker.process = *name;
    else if (const auto looked = processName ? processName(pid) : std::nullopt)
        blocker.process = *looked;
    else
        blocker.process = QStringLiteral("pid ") + QString::number(pid);

    // Taken as the 32-bit number it stands for, as the holder's pid is.
    if (const auto behalf = numbers.integer(QStringLiteral("AssertionOnBehalfOfPID"))) {
        const auto other = static_cast<std::int32_t>(*behalf);
        // onBehalfOf stays absent when the other pid is the holder itself, when there is no
        // lookup, or when the lookup finds no name.
        if (other != pid && processName)
            blocker.onBehalfOf = processName(other);
    }

    const QVariant start = assertion.value(QStringLiteral("AssertStartWhen"));
    // A start that is not a valid date leaves since at 0, which puts that blocker ahead of every
    // blocker with a later start.
    if (start.metaType().id() == QMetaType::QDateTime && start.toDateTime().isValid())
        blocker.since = start.toDateTime().toSecsSinceEpoch();

    blocker.name = textAt(assertion, QStringLiteral("AssertName")).value_or(QString());
    blocker.type = *type;
    return blocker;
}

} // namespace

const QSet<QString>& SleepBlockerParser::types()
{
    static const QSet<QString> sleepPreventing {
        QStringLiteral("PreventUserIdleSystemSleep"),
        QStringLiteral("NoIdleSleepAssertion"),
        QStringLiteral("PreventSystemSleep"),
    };
    return sleepPreventing;
}

std::vector<SleepBlocker> SleepBlockerParser::parse(const std::map<std::int32_t, std::vector<QVariantMap>>& assertions,
                                                    const ProcessNameLookup& processName)
{
    std::vector<SleepBlocker> blockers;
    for (const auto& [pid, list] : assertions) {
        for (const QVariantMap& assertion : list) {
            if (auto blocker = blockerFrom(pid, assertion, processName))
                blockers.push_back(std::move(*blocker));
        }
    }
    sort(blockers);
    return blockers;
}

void SleepBlockerParser::sort(std::vector<SleepBlocker>& blockers)
{
    std::stable_sort(blockers.begin(), blockers.end(), [](const SleepBlocker& a, const SleepBlocker& b) {
        // Equal starts fall back to id; because the sort is stable, blockers with equal start and
        // id keep parse's pid and list order.
        return a.since != b.since ? a.since < b.since : a.id < b.id;
    });
}

} // namespace quillmere
