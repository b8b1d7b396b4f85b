/*
 * Reads keys from JSON of unknown shape without throwing. member finds a key only inside an
 * object, and each accessor then checks the value's type, answering null or nullopt on any
 * mismatch.
 */
#include "QuillmereCore/JsonFields.h"

#include "QuillmereCore/Coding.h"

#include <nlohmann/json.hpp>

namespace quillmere::JsonFields {
namespace {

const nlohmann::json* member(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    // The pointer refers into object, so it stays usable only while object lives unchanged.
    return found == object.end() ? nullptr : &*found;
}

} // namespace

const nlohmann::json* map(const nlohmann::json& object, const char* key)
{
    const auto* value = member(object, key);
    return value && value->is_object() ? value : nullptr;
}

const nlohmann::json* listOfMaps(const nlohmann::json& object, const char* key)
{
    const auto* value = member(object, key);
    if (!value || !value->is_array())
        return nullptr;
    // A single non-map entry rejects the whole list, so [{}, 3] gives null.
    for (const auto& entry : *value) {
        if (!entry.is_object())
            return nullptr;
    }
    return value;
}

std::optional<QString> text(const nlohmann::json& value)
{
    if (!value.is_string())
        return std::nullopt;
    // get_ref reads the stored string in place without a type conversion.
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<QString> text(const nlohmann::json& object, const char* key)
{
    const auto* value = member(object, key);
    return value ? text(*value) : std::nullopt;
}

std::optional<std::uint64_t> count(const nlohmann::json& value)
{
    return Coding::whole<std::uint64_t>(value);
}

std::optional<std::uint64_t> count(const nlohmann::json& object, const char* key)
{
    const auto* value = member(object, key);
    return value ? count(*value) : std::nullopt;
}

bool isTrue(const nlohmann::json& object, const char* key)
{
    const auto* value = member(object, key);
    // Only a JSON true counts; the string "true" or the number 1 does not.
    return value && value->is_boolean() && value->get<bool>();
}

} // namespace quillmere::JsonFields
