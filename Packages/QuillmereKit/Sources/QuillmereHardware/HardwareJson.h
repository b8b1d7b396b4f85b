#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <type_traits>

// The JSON form of the hardware records: the record's own keys, an absent
// optional value left out, text as UTF-8. The helpers serve both JSON kinds the
// records use (nlohmann::json, and nlohmann::ordered_json where a record keeps
// its field order). Reading a record back uses the JSON library's own errors
// (nlohmann::json::exception) for a missing key or a value of another type.
namespace quillmere::HardwareJson {

using Json = nlohmann::ordered_json;

template <typename AnyJson = Json>
AnyJson value(const QString& text)
{
    return text.toStdString();
}

template <typename AnyJson = Json, typename T>
AnyJson value(const T& plain)
{
    return AnyJson(plain);
}

// Writes key only when the value is present.
template <typename AnyJson, typename T>
void putIfPresent(AnyJson& object, const char* key, const std::optional<T>& present)
{
    if (present)
        object[key] = value<AnyJson>(*present);
}

template <typename T, typename AnyJson>
T convert(const AnyJson& json)
{
    if constexpr (std::is_same_v<T, QString>)
        return QString::fromStdString(json.template get<std::string>());
    else
        return json.template get<T>();
}

template <typename T, typename AnyJson>
T required(const AnyJson& object, const char* key)
{
    return convert<T>(object.at(key));
}

// Missing or null is absent; any other value must be of the type.
template <typename T, typename AnyJson>
std::optional<T> optional(const AnyJson& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return convert<T>(*found);
}

} // namespace quillmere::HardwareJson
