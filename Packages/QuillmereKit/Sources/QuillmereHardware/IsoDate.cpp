/*
 * Converts between seconds since 1970 and ISO-8601 text in UTC for JSON coding. required builds on
 * optional: a missing or null key gives none, and a non-text or unparsable value throws
 * DecodingError.
 */
#include "QuillmereHardware/IsoDate.h"

#include "QuillmereCore/Coding.h"

#include <QDateTime>

#include <cmath>

namespace quillmere::IsoDate {

std::string text(double seconds)
{
    // floor rather than truncation puts a negative time in the second it falls in, so -0.5 becomes
    // -1.
    const auto whole = static_cast<qint64>(std::floor(seconds));
    return QDateTime::fromSecsSinceEpoch(whole, Qt::UTC).toString(Qt::ISODate).toStdString();
}

std::optional<double> optional(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw DecodingError(std::string("\"") + key + "\" is not ISO-8601 text");
    const QDateTime parsed = QDateTime::fromString(QString::fromStdString(found->get<std::string>()), Qt::ISODate);
    if (!parsed.isValid())
        throw DecodingError(std::string("\"") + key + "\" is not an ISO-8601 date");
    // Dividing by 1000.0 keeps any milliseconds as a fraction, so 1500 ms gives 1.5.
    return parsed.toMSecsSinceEpoch() / 1000.0;
}

double required(const nlohmann::json& json, const char* key)
{
    if (auto date = optional(json, key))
        return *date;
    throw DecodingError(std::string("\"") + key + "\" is missing");
}

} // namespace quillmere::IsoDate
