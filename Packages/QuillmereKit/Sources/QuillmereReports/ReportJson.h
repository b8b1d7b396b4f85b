#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>

namespace quillmere::ReportJson {

// A map from text written as an object whose keys are the texts exactly as
// they are (cause and app names are no field names to convert).
template <typename Value>
nlohmann::json members(const std::map<QString, Value>& map)
{
    auto json = nlohmann::json::object();
    for (const auto& [key, value] : map)
        json[key.toStdString()] = value;
    return json;
}

inline nlohmann::json counts(const std::map<QString, std::int64_t>& map)
{
    return members(map);
}

} // namespace quillmere::ReportJson
