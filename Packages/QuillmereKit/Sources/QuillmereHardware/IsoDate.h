#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quillmere::IsoDate {

// Seconds since 1970 as ISO-8601 text in UTC ("2026-12-15T13:05:00Z"), whole seconds.
std::string text(double seconds);

// The date under key; absent when the key is missing or null. Anything but
// ISO-8601 text throws DecodingError.
std::optional<double> optional(const nlohmann::json& json, const char* key);

// The date under key, which must be there.
double required(const nlohmann::json& json, const char* key);

} // namespace quillmere::IsoDate
