#include "QuillmereHardware/SystemState.h"

#include <QDateTime>

#include <cmath>

namespace quillmere {
namespace {

std::string isoText(double seconds)
{
    const auto whole = static_cast<qint64>(std::floor(seconds));
    return QDateTime::fromSecsSinceEpoch(whole, Qt::UTC).toString(Qt::ISODate).toStdString();
}

std::optional<double> date(const nlohmann::json& json, const char* key)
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

} // namespace

void to_json(nlohmann::json& json, const SystemState& state)
{
    json = nlohmann::json::object();
    json["hasGraphics"] = state.hasGraphics;
    if (state.lastSleepOrBoot)
        json["lastSleepOrBoot"] = isoText(*state.lastSleepOrBoot);
    if (state.setupDate)
        json["setupDate"] = isoText(*state.setupDate);
}

void from_json(const nlohmann::json& json, SystemState& state)
{
    state.hasGraphics = json.at("hasGraphics").get<bool>();
    state.lastSleepOrBoot = date(json, "lastSleepOrBoot");
    state.setupDate = date(json, "setupDate");
}

} // namespace quillmere
