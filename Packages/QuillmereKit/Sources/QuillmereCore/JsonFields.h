#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// Careful reading of JSON that comes from elsewhere (system diagnostics, crash
// files): every accessor gives nothing when the value is missing or of
// another shape, and never throws.
namespace JsonFields {

// The object under key, when object is a map and the value is one.
const nlohmann::json* map(const nlohmann::json& object, const char* key);

// The list under key, when object is a map and the value is a list whose
// every entry is a map.
const nlohmann::json* listOfMaps(const nlohmann::json& object, const char* key);

// The text under key, when object is a map and the value is a string.
std::optional<QString> text(const nlohmann::json& object, const char* key);
std::optional<QString> text(const nlohmann::json& value);

// The value as a count or offset: a number that is whole, not negative and
// fits 64 bits (a writer may put 4660.0 for 4660).
std::optional<std::uint64_t> count(const nlohmann::json& value);
std::optional<std::uint64_t> count(const nlohmann::json& object, const char* key);

// Whether the value under key is the Boolean true.
bool isTrue(const nlohmann::json& object, const char* key);

} // namespace JsonFields
} // namespace quillmere
