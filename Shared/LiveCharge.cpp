/*
 * Reads the internal battery's charge and adapter state from one of two sources, chosen by the
 * root's platform. A Mac root is read from its power-source list, walked in order to the first
 * internal battery with integer capacities and a maximum above 0. Any other root is read from the
 * kernel's power supplies through the battery-pack helpers. Both paths end in readingOf, which
 * turns a current and a maximum into a rounded percent.
 */
#include "Shared/LiveCharge.h"

#include "Platform/PowerSources/PowerSources.h"
#include "Platform/PowerSupply/PowerSupplyBattery.h"

#include <QVariantMap>

#include <cmath>

namespace quillmere::LiveCharge {
namespace {

// A property list's integer; none for a number of another kind or anything else.
std::optional<qint64> integerValue(const QVariant& value)
{
    // Only the four integer kinds count, so a capacity written as a real such as 50.0 gives none
    // and its source is skipped rather than read as 50.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<Reading> readingOf(double current, double maximum, bool plugged)
{
    // std::round goes half away from zero: 1 of 8 is 12.5, which becomes 13. The negated test
    // below also rejects NaN, since every comparison with NaN is false.
    const double percent = std::round(current * 100.0 / maximum);
    // Beyond what an int holds the figures are garbage, not a charge.
    if (!(std::abs(percent) <= 1e9))
        return std::nullopt;
    return Reading {int(percent), plugged};
}

std::optional<Reading> readPowerSourceList(const SystemRoot& root)
{
    const std::optional<QVariant> list = PowerSources(root).copyPowerSourcesList();
    // A missing list, or one that is not an array, gives none.
    if (!list || list->metaType().id() != QMetaType::QVariantList)
        return std::nullopt;
    // Sources are taken in list order and the first usable one wins. An entry that is not a
    // dictionary, is of another type, lacks integer capacities or has a maximum of 0 or less moves
    // the walk on to the next.
    for (const QVariant& source : list->toList()) {
        if (source.metaType().id() != QMetaType::QVariantMap)
            continue;
        const QVariantMap description = source.toMap();
        const QVariant type = description.value(QStringLiteral("Type"));
        if (type.metaType().id() != QMetaType::QString || type.toString() != QLatin1String("InternalBattery"))
            continue;
        const auto current = integerValue(description.value(QStringLiteral("Current Capacity")));
        const auto maximum = integerValue(description.value(QStringLiteral("Max Capacity")));
        if (!current || !maximum || *maximum <= 0)
            continue;
        const QVariant state = description.value(QStringLiteral("Power Source State"));
        // A missing state, or any state other than the string "AC Power", counts as running on
        // battery.
        const bool plugged = state.metaType().id() == QMetaType::QString && state.toString() == QLatin1String("AC Power");
        return readingOf(double(*current), double(*maximum), plugged);
    }
    return std::nullopt;
}

std::optional<Reading> readPowerSupplies(const SystemRoot& root)
{
    const PowerSupplyClass supplies(root);
    const auto level = PowerSupplyBattery::firstPackLevel(supplies);
    if (!level)
        return std::nullopt;
    return readingOf(double(level->now), double(level->full), PowerSupplyBattery::mainsOnline(supplies));
}

} // namespace

std::optional<Reading> read(const SystemRoot& root)
{
    // The choice rests on the root alone, so a directory tree can stand in for either platform.
    return root.isMac() ? readPowerSourceList(root) : readPowerSupplies(root);
}

} // namespace quillmere::LiveCharge
