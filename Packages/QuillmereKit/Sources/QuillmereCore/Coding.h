#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace quillmere {

// A shared file's JSON does not have the form of its record; what() says which key.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The case of a closed set whose fixed word is exactly word (case-sensitive),
// or none. Each closed set lists its cases in an array and names them with rawWord().
template <typename Enum, std::size_t N>
std::optional<Enum> caseOfWord(const std::array<Enum, N>& cases, const QString& word)
{
    for (const Enum candidate : cases) {
        if (rawWord(candidate) == word)
            return candidate;
    }
    return std::nullopt;
}

// Reading and writing the keys of the shared records. The JSON library on its
// own turns true into 1 and 2.7 into 2 when asked for an integer; a shared file
// holding such values is not of its record's form, so these conversions refuse them.
namespace Coding {

inline std::string text(const QString& value)
{
    return value.toStdString();
}

template <typename Json>
void requireObject(const Json& value, const char* what)
{
    if (!value.is_object())
        throw DecodingError(std::string(what) + " is not a JSON object");
}

// A whole number, also when written as 3.0; none for any other value or one
// beyond 64 bits.
template <typename Json>
std::optional<std::int64_t> integer(const Json& value)
{
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.template get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer())
        return value.template get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.template get<double>();
        // 2^63 is the first double beyond the range.
        if (std::isfinite(number) && number == std::trunc(number) && number >= -9223372036854775808.0
            && number < 9223372036854775808.0)
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

template <typename T, typename Json>
T convert(const Json& value, const char* key)
{
    const auto mismatch = [key](const char* expected) {
        return DecodingError(std::string("\"") + key + "\" is not " + expected);
    };
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            throw mismatch("a Boolean");
        return value.template get<bool>();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        const auto number = integer(value);
        if (!number)
            throw mismatch("an integer");
        return *number;
    } else if constexpr (std::is_same_v<T, double>) {
        if (!value.is_number())
            throw mismatch("a number");
        return value.template get<double>();
    } else if constexpr (std::is_same_v<T, QString>) {
        if (!value.is_string())
            throw mismatch("a text");
        return QString::fromStdString(value.template get_ref<const std::string&>());
    } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
        if (!value.is_array())
            throw mismatch("a list of integers");
        std::vector<std::int64_t> numbers;
        for (const auto& element : value)
            numbers.push_back(convert<std::int64_t>(element, key));
        return numbers;
    } else {
        // Records and closed sets decode themselves.
        return value.template get<T>();
    }
}

// A key that must be there, with a value of the right type (null is no value).
template <typename T, typename Json>
T required(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        throw DecodingError(std::string("\"") + key + "\" is missing");
    return convert<T>(*found, key);
}

// A key that may be missing or null; when it holds a value, it must be of the right type.
template <typename T, typename Json>
std::optional<T> optional(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return convert<T>(*found, key);
}

// The JSON of a value, null when there is none.
template <typename Json, typename T>
Json orNull(const std::optional<T>& value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return text(*value);
    else
        return Json(*value);
}

// Writes key only when value is present.
template <typename Json, typename T>
void putIfPresent(Json& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object[key] = orNull<Json>(value);
}

} // namespace Coding

// Closed sets code to JSON as their fixed word; decoding accepts only those words.
template <typename Json, typename Enum>
void wordToJson(Json& json, Enum value)
{
    json = Coding::text(rawWord(value));
}

template <typename Json, typename Enum, std::size_t N>
void wordFromJson(const Json& json, Enum& value, const std::array<Enum, N>& cases, const char* what)
{
    if (!json.is_string())
        throw DecodingError(std::string(what) + " is not a word");
    const auto word = QString::fromStdString(json.template get_ref<const std::string&>());
    const auto found = caseOfWord(cases, word);
    if (!found)
        throw DecodingError(std::string("\"") + word.toStdString() + "\" names no " + what);
    value = *found;
}

} // namespace quillmere

// Gives a closed set of namespace quillmere its JSON coding as fixed words,
// for every JSON type (sorted or ordered keys).
#define QUILLMERE_CODED_AS_WORDS(Enum, cases, what)                                                              \
    template <typename Json>                                                                                     \
    void to_json(Json& json, Enum value)                                                                         \
    {                                                                                                            \
        wordToJson(json, value);                                                                                 \
    }                                                                                                            \
    template <typename Json>                                                                                     \
    void from_json(const Json& json, Enum& value)                                                                \
    {                                                                                                            \
        wordFromJson(json, value, cases, what);                                                                  \
    }
