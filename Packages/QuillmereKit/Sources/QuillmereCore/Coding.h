#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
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

// A whole number of type Int, also when written as 3.0; none for any other
// value or one outside Int's range (converting it would be undefined).
template <typename Int, typename Json>
std::optional<Int> whole(const Json& value)
{
    static_assert(std::is_integral_v<Int> && !std::is_same_v<Int, bool>);
    using Limits = std::numeric_limits<Int>;
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(Limits::max()))
            return std::nullopt;
        return static_cast<Int>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.template get<std::int64_t>();
        if (number < static_cast<std::int64_t>(Limits::min())
            || (number > 0 && static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(Limits::max())))
            return std::nullopt;
        return static_cast<Int>(number);
    }
    if (value.is_number_float()) {
        const double number = value.template get<double>();
        // The range's ends as doubles: the lowest is exact (0 or -2^k), and the
        // highest rounds up to 2^k, the first number beyond it.
        const double lowest = static_cast<double>(Limits::min());
        const double beyond = static_cast<double>(Limits::max()) + 1.0;
        if (std::isfinite(number) && number == std::trunc(number) && number >= lowest && number < beyond)
            return static_cast<Int>(number);
    }
    return std::nullopt;
}

// A whole number that fits 64 signed bits.
template <typename Json>
std::optional<std::int64_t> integer(const Json& value)
{
    return whole<std::int64_t>(value);
}

template <typename T>
inline constexpr bool isList = false;
template <typename Element>
inline constexpr bool isList<std::vector<Element>> = true;

template <typename T>
inline constexpr bool isTextMap = false;
template <typename Value>
inline constexpr bool isTextMap<std::map<std::string, Value>> = true;

// The value as a T, or DecodingError naming key. A number must be of the
// field's kind and range; lists and maps are checked element by element.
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
    } else if constexpr (std::is_integral_v<T>) {
        const auto number = whole<T>(value);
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
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            throw mismatch("a text");
        return value.template get<std::string>();
    } else if constexpr (std::is_same_v<T, QStringList>) {
        if (!value.is_array())
            throw mismatch("a list");
        QStringList texts;
        for (const auto& element : value)
            texts.append(convert<QString>(element, key));
        return texts;
    } else if constexpr (isList<T>) {
        if (!value.is_array())
            throw mismatch("a list");
        T elements;
        for (const auto& element : value)
            elements.push_back(convert<typename T::value_type>(element, key));
        return elements;
    } else if constexpr (isTextMap<T>) {
        if (!value.is_object())
            throw mismatch("an object");
        T entries;
        for (const auto& [name, element] : value.items())
            entries.emplace(name, convert<typename T::mapped_type>(element, key));
        return entries;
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

// The JSON of a value, text as UTF-8.
template <typename Json, typename T>
Json encoded(const T& value)
{
    if constexpr (std::is_same_v<T, QString>) {
        return text(value);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        Json texts = Json::array();
        for (const QString& element : value)
            texts.push_back(text(element));
        return texts;
    } else {
        return Json(value);
    }
}

// The JSON of a value, null when there is none.
template <typename Json, typename T>
Json orNull(const std::optional<T>& value)
{
    if (!value)
        return nullptr;
    return encoded<Json>(*value);
}

// Writes key only when value is present.
template <typename Json, typename T>
void putIfPresent(Json& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object[key] = orNull<Json>(value);
}

// Builds a record's ordered JSON object key by key, in the order given: each
// key goes straight to the end, without the search for an existing one that
// operator[] makes of an ordered object. Offers what JsonText offers, so a
// record lists its keys once for both.
template <typename Json>
class ObjectBuilder {
public:
    explicit ObjectBuilder(Json& json) : m_object((json = Json::object()).template get_ref<typename Json::object_t&>())
    {
    }

    template <typename T>
    void field(const char* key, const T& value)
    {
        m_object.emplace_back(key, encoded<Json>(value));
    }
    // The value, or null when there is none.
    template <typename T>
    void orNull(const char* key, const std::optional<T>& value)
    {
        m_object.emplace_back(key, Coding::orNull<Json>(value));
    }
    // The key only when value is present.
    template <typename T>
    void ifPresent(const char* key, const std::optional<T>& value)
    {
        if (value)
            field(key, *value);
    }

private:
    typename Json::object_t& m_object;
};

template <typename T>
inline constexpr bool isOptional = false;
template <typename Value>
inline constexpr bool isOptional<std::optional<Value>> = true;

// A record's field under key: an optional one left out when absent.
template <typename Json, typename T>
void putMember(Json& object, const char* key, const T& value)
{
    if constexpr (isOptional<T>)
        putIfPresent(object, key, value);
    else
        object[key] = encoded<Json>(value);
}

// A record's field under key: an optional one may be missing or null, any
// other is required.
template <typename T, typename Json>
T member(const Json& object, const char* key)
{
    if constexpr (isOptional<T>)
        return optional<typename T::value_type>(object, key);
    else
        return required<T>(object, key);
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

// Gives a plain record of namespace quillmere its JSON coding as an object of
// the named fields: an absent optional field is left out and may be missing
// or null when decoding; every other field is required. Values are checked as
// Coding::required checks them.
#define QUILLMERE_JSON_FIELD_TO(field) ::quillmere::Coding::putMember(json, #field, record.field);
#define QUILLMERE_JSON_FIELD_FROM(field) \
    record.field = ::quillmere::Coding::member<decltype(record.field)>(json, #field);
#define QUILLMERE_CODED_FIELDS(Type, ...)                                                                        \
    inline void to_json(nlohmann::json& json, const Type& record)                                               \
    {                                                                                                            \
        json = nlohmann::json::object();                                                                         \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(QUILLMERE_JSON_FIELD_TO, __VA_ARGS__))                          \
    }                                                                                                            \
    inline void from_json(const nlohmann::json& json, Type& record)                                             \
    {                                                                                                            \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(QUILLMERE_JSON_FIELD_FROM, __VA_ARGS__))                        \
    }
