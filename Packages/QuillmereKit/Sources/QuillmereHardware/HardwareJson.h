#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <type_traits>

// The JSON form of the hardware records: the record's own keys in its field
// order, an absent optional value left out. Reading a record back uses the
// JSON library's own errors (nlohmann::json::exception) for a missing key or
// a value of another type.
namespace quillmere::HardwareJson {

using Json = nlohmann::ordered_json;

inline Json value(const QString& text)
{
    return text.toStdString();
}

template <typename T>
Json value(const T& plain)
{
    return Json(plain);
}

// Writes key only when the value is present.
template <typename T>
void putIfPresent(Json& object, const char* key, const std::optional<T>& present)
{
    if (present)
        object[key] = value(*present);
}

template <typename T>
T convert(const Json& json)
{
    if constexpr (std::is_same_v<T, QString>)
        return QString::fromStdString(json.get<std::string>());
    else
        return json.get<T>();
}

template <typename T>
T required(const Json& object, const char* key)
{
    return convert<T>(object.at(key));
}

// Missing or null is absent; any other value must be of the type.
template <typename T>
std::optional<T> optional(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return convert<T>(*found);
}

} // namespace quillmere::HardwareJson
