#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <exception>
#include <map>
#include <optional>
#include <string>

// What the one-shot hardware documents (the snapshot and the diagnostics
// report) share: reading on past failures, and writing one sorted document
// from records that keep their own key order.
namespace quillmere::HardwareDocument {

// The result of read, or none with the failure's text stored under key.
template<typename Read>
auto attempt(std::map<std::string, std::string>& errors, const char* key, Read&& read)
    -> std::optional<decltype(read())>
{
    try {
        return read();
    } catch (const std::exception& error) {
        errors[key] = error.what();
    }
    return std::nullopt;
}

// A record coded with its own key order, as a sorted-key value.
template<typename Record>
nlohmann::json sorted(const Record& record)
{
    return nlohmann::json(nlohmann::ordered_json(record));
}

// The record under key, coded in its own key order; none when the key is missing.
template<typename Record>
std::optional<Record> optionalOrdered(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end())
        return std::nullopt;
    return nlohmann::ordered_json(*found).get<Record>();
}

// Pretty-printed with two spaces, keys sorted, "/" left as it is, a final line end.
QByteArray encode(const nlohmann::json& document);

} // namespace quillmere::HardwareDocument
