#include "QuillmereHardware/IsoDate.h"

#include <QDateTime>

#include <cmath>

namespace quillmere::IsoDate {

std::string text(double seconds)
{
    const auto whole = static_cast<qint64>(std::floor(seconds));
    return QDateTime::fromSecsSinceEpoch(whole, Qt::UTC).toString(Qt::ISODate).toStdString();
}

std::optional<double> optional(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw nlohmann::json::type_error::create(302, std::string(key) + " must be ISO-8601 text", &json);
    const QDateTime parsed = QDateTime::fromString(QString::fromStdString(found->get<std::string>()), Qt::ISODate);
    if (!parsed.isValid())
        throw nlohmann::json::other_error::create(501, std::string(key) + " is not an ISO-8601 date", &json);
    return parsed.toMSecsSinceEpoch() / 1000.0;
}

double required(const nlohmann::json& json, const char* key)
{
    if (auto date = optional(json, key))
        return *date;
    throw nlohmann::json::out_of_range::create(403, std::string("key '") + key + "' not found", &json);
}

} // namespace quillmere::IsoDate
