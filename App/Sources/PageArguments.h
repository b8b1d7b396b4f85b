#pragma once

#include <QJsonValue>
#include <QString>

#include <cmath>
#include <limits>
#include <optional>

// The members of the page's requests, taken only when they are of their
// kind: a switch only as a JSON Boolean (never 1 or "true"), a whole number
// only as a JSON number without a fraction, text only as a JSON string.
namespace quillmere::PageArguments {

inline std::optional<bool> boolean(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

inline std::optional<int> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

inline std::optional<QString> text(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace quillmere::PageArguments
