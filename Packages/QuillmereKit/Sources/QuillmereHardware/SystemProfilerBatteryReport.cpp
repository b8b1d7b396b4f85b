/*
 * Turns the JSON that system_profiler prints for SPPowerDataType into a BatteryReport. read() runs
 * the tool through the held Command and hands its output bytes to parse(). parse() converts the
 * whole JSON tree to Qt variants, wraps the top object in a PropertyDictionary, and looks up the
 * battery section and its health dictionary. The capacity is taken as a number or, failing that,
 * as percent text; the condition is required and the cycle count optional.
 */
#include "QuillmereHardware/SystemProfilerBatteryReport.h"

#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/PropertyDictionary.h"

#include <QVariantList>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <charconv>

namespace quillmere {
namespace {

// The tool nests a few levels deep; a document far deeper is cut off there
// rather than converted by ever deeper recursion.
constexpr int maximumDepth = 64;

// Depth counts from 0 at the document's root. A value nested more than maximumDepth levels comes
// back as an empty QVariant, while its siblings still convert.
QVariant toVariant(const nlohmann::json& json, int depth)
{
    if (depth > maximumDepth)
        return {};
    switch (json.type()) {
    case nlohmann::json::value_t::boolean:
        return json.get<bool>();
    case nlohmann::json::value_t::number_integer:
        return QVariant::fromValue(json.get<qint64>());
    // Unsigned numbers stay unsigned, so values above the signed 64-bit range keep their
    // magnitude.
    case nlohmann::json::value_t::number_unsigned:
        return QVariant::fromValue(json.get<quint64>());
    case nlohmann::json::value_t::number_float:
        return json.get<double>();
    case nlohmann::json::value_t::string:
        return QString::fromStdString(json.get_ref<const std::string&>());
    case nlohmann::json::value_t::array: {
        QVariantList list;
        for (const auto& element : json)
            list.append(toVariant(element, depth + 1));
        return list;
    }
    case nlohmann::json::value_t::object: {
        QVariantMap map;
        for (const auto& [key, element] : json.items())
            map.insert(QString::fromStdString(key), toVariant(element, depth + 1));
        return map;
    }
    // Null and any other kind convert to an empty QVariant.
    default:
        return {};
    }
}

bool isPercentOrSpace(QChar c)
{
    // The tool puts a no-break space before the sign in some languages, so
    // every kind of space counts, not only the plain one.
    return c == u'%' || c.category() == QChar::Separator_Space;
}

// "87%", "87 %", "+87": the whole number, without the percent sign and
// spaces around it; none for anything else ("87.5%", "", "1e2", too large).
std::optional<std::int64_t> percentFromText(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Percent signs and spaces are trimmed from both ends, so "87 %" becomes "87", and "%87"
    // becomes "87" as well.
    while (start < end && isPercentOrSpace(text[start]))
        ++start;
    while (end > start && isPercentOrSpace(text[end - 1]))
        --end;
    QString number = text.sliced(start, end - start);
    const bool negative = number.startsWith(u'-');
    // std::from_chars does not accept a leading plus, so the sign is taken off here and only a
    // minus is put back before the conversion.
    if (negative || number.startsWith(u'+'))
        number.remove(0, 1);
    if (number.isEmpty())
        return std::nullopt;
    for (const QChar c : number) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const QByteArray digits = (negative ? QStringLiteral("-") + number : number).toLatin1();
    std::int64_t value = 0;
    const char* last = digits.constData() + digits.size();
    const auto [stop, error] = std::from_chars(digits.constData(), last, value);
    // A value beyond the 64-bit range fails with result_out_of_range and gives none.
    if (error != std::errc() || stop != last)
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> maximumCapacity(const PropertyDictionary& health)
{
    const QString key = QStringLiteral("sppower_battery_health_maximum_capacity");
    // A plain number is used as given; text is parsed only when the key holds no number.
    if (const auto number = health.integer(key))
        return number;
    if (const auto text = health.string(key))
        return percentFromText(*text);
    return std::nullopt;
}

} // namespace

SystemProfilerBatteryReport::SystemProfilerBatteryReport(Command command)
    : m_command(std::move(command))
{
}

BatteryReport SystemProfilerBatteryReport::read() const
{
    return parse(m_command.run(QStringLiteral("/usr/sbin/system_profiler"),
                               {QStringLiteral("SPPowerDataType"), QStringLiteral("-json")}, timeout));
}

BatteryReport SystemProfilerBatteryReport::parse(const QByteArray& output)
{
    const nlohmann::json document = nlohmann::json::parse(output.cbegin(), output.cend());
    const QVariant top = toVariant(document, 0);
    // A top level that is not an object yields an empty profile, which then ends in noBattery.
    const PropertyDictionary profile(top.metaType().id() == QMetaType::QVariantMap ? top.toMap() : QVariantMap());

    std::optional<PropertyDictionary> battery;
    // The first section named spbattery_information is the one used; any later ones are ignored.
    for (const PropertyDictionary& section : profile.array(QStringLiteral("SPPowerDataType"))) {
        if (section.string(QStringLiteral("_name")) == QStringLiteral("spbattery_information")) {
            battery = section;
            break;
        }
    }
    if (!battery)
        throw HardwareError::noBattery();

    const PropertyDictionary health = battery->dictionary(QStringLiteral("sppower_battery_health_info"));
    const auto condition = health.string(QStringLiteral("sppower_battery_health"));
    if (!condition)
        throw HardwareError::invalidReading(QStringLiteral("no battery condition"));
    return BatteryReport {*condition, maximumCapacity(health),
                          health.integer(QStringLiteral("sppower_battery_cycle_count"))};
}

} // namespace quillmere
