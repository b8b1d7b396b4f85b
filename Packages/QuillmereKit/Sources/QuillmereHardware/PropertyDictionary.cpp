/*
 * Implements the forgiving typed reads: one converter maps Booleans, unsigned, real and other
 * integer values to a 64-bit integer or to none, and the truth and text readers build on it, while
 * the other readers check the stored QVariant's exact type.
 */
#include "QuillmereHardware/PropertyDictionary.h"

#include "QuillmereHardware/BlankTrim.h"

#include "Platform/PropertyList/PropertyNumber.h"

#include <cmath>
#include <limits>

namespace quillmere {
namespace {

// The value as a 64-bit integer when it is a number; none for every other kind.
std::optional<std::int64_t> numberValue(const QVariant& value)
{
    // Booleans are mapped before the number check: true gives 1, false 0.
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (!isPropertyNumber(value))
        return std::nullopt;
    switch (value.metaType().id()) {
    // The cast keeps the bit pattern, so 18446744073709551615 comes out as -1.
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Registry figures above the signed range are negative numbers stored
        // in two's complement.
        return static_cast<std::int64_t>(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double real = value.toDouble();
        if (std::isnan(real))
            return 0;
        // 2^63 is exact as a double; anything at or beyond it would overflow.
        constexpr double limit = 9223372036854775808.0;
        if (real >= limit)
            return std::numeric_limits<std::int64_t>::max();
        if (real <= -limit)
            return std::numeric_limits<std::int64_t>::min();
        // Within range the cast cuts toward zero: 3.9 gives 3 and -3.9 gives -3.
        return static_cast<std::int64_t>(real);
    }
    default:
        // Every other numeric kind the check accepts converts through toLongLong.
        return value.toLongLong();
    }
}

} // namespace

PropertyDictionary PropertyDictionary::dictionary(const QString& key) const
{
    const QVariant value = m_values.value(key);
    // Only a QVariantMap counts; any other value, including a missing key, gives an empty
    // dictionary.
    if (value.metaType().id() != QMetaType::QVariantMap)
        return {};
    return PropertyDictionary(value.toMap());
}

std::optional<std::int64_t> PropertyDictionary::integer(const QString& key) const
{
    return numberValue(m_values.value(key));
}

bool PropertyDictionary::boolean(const QString& key) const
{
    const QVariant value = m_values.value(key);
    const auto number = numberValue(value);
    // A missing key or a non-number is false; a real NaN has integer 0 but compares unequal to
    // 0.0, so it reads as true.
    if (!number)
        return false;
    // 0.5 is true, though it cuts to the integer 0.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return value.toDouble() != 0.0;
    return *number != 0;
}

std::optional<QString> PropertyDictionary::string(const QString& key) const
{
    const QVariant value = m_values.value(key);
    if (value.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return trimmedBlanks(value.toString()).toString();
}

std::vector<PropertyDictionary> PropertyDictionary::array(const QString& key) const
{
    const QVariant value = m_values.value(key);
    if (value.metaType().id() != QMetaType::QVariantList)
        return {};
    std::vector<PropertyDictionary> dictionaries;
    // A single element that is not a map empties the whole result rather than being skipped.
    for (const QVariant& element : value.toList()) {
        if (element.metaType().id() != QMetaType::QVariantMap)
            return {};
        dictionaries.emplace_back(element.toMap());
    }
    return dictionaries;
}

QString PropertyDictionary::text(const QString& key) const
{
    // Numbers come first: true gives "1" and 2.7 gives "2"; only a non-number falls through to the
    // trimmed text.
    if (const auto number = integer(key))
        return QString::number(*number);
    return string(key).value_or(QString());
}

} // namespace quillmere
