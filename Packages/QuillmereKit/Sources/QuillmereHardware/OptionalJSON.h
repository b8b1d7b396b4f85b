#pragma once

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmere::OptionalJSON {

// Writes value under key when it is present; an absent value leaves the key out.
template<typename Value>
void put(nlohmann::json& json, const char* key, const std::optional<Value>& value)
{
    if (value)
        json[key] = *value;
}

// The value under key; absent when the key is missing or null. A value of
// another kind throws nlohmann::json::exception.
template<typename Value>
std::optional<Value> get(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return std::nullopt;
    return found->template get<Value>();
}

} // namespace quillmere::OptionalJSON
