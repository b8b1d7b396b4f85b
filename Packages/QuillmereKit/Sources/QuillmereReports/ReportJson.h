#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>

namespace quillmere::ReportJson {

// A map from text written as an object whose keys are the texts exactly as
// they are (cause and app names are no field names to convert).
inline nlohmann::json counts(const std::map<QString, std::int64_t>& map)
{
    auto json = nlohmann::json::object();
    for (const auto& [key, count] : map)
        json[key.toStdString()] = count;
    return json;
}

} // namespace quillmere::ReportJson
