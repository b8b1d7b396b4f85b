#pragma once

#include <QString>

#include <concepts>
#include <cstdint>
#include <optional>
#include <variant>

namespace quillmere {

class SQLValue;

// The value each bindable type gives a statement parameter. Integers are
// stored as signed 64-bit, Booleans as 1 and 0, an absent optional as NULL.
SQLValue sql(std::int64_t value);
SQLValue sql(double value);
SQLValue sql(const QString& value);
SQLValue sql(const char* utf8);
SQLValue sql(bool value);

// Narrower signed integers widen to 64 bits. Unsigned ones are left out:
// they may not fit.
template <std::signed_integral T>
    requires(!std::same_as<T, std::int64_t>)
SQLValue sql(T value);

template <typename T>
SQLValue sql(const std::optional<T>& value);

// Any other pointer would quietly bind as the Boolean true.
template <typename T>
SQLValue sql(T* pointer) = delete;

// A type that can be bound to a statement parameter.
template <typename T>
concept SQLConvertible = requires(const T& value) {
    { sql(value) } -> std::same_as<SQLValue>;
};

// The value bound to one statement parameter.
class SQLValue {
public:
    struct Null {
        friend bool operator==(Null, Null) = default;
    };
    using Payload = std::variant<std::int64_t, double, QString, Null>;

    static SQLValue integer(std::int64_t value) { return SQLValue(Payload(value)); }
    static SQLValue real(double value) { return SQLValue(Payload(value)); }
    static SQLValue text(QString value) { return SQLValue(Payload(std::move(value))); }
    static SQLValue null() { return SQLValue(Payload(Null())); }

    // Any bindable value converts, so a binding list can be written {ts, charge, mode}.
    template <SQLConvertible T>
        requires(!std::same_as<T, SQLValue>)
    SQLValue(const T& value)
        : SQLValue(sql(value))
    {
    }

    const Payload& payload() const { return m_payload; }

    // Same case and equal payloads; reals compare numerically, so NaN equals nothing.
    friend bool operator==(const SQLValue&, const SQLValue&) = default;

private:
    explicit SQLValue(Payload payload)
        : m_payload(std::move(payload))
    {
    }
    Payload m_payload;
};

template <std::signed_integral T>
    requires(!std::same_as<T, std::int64_t>)
SQLValue sql(T value)
{
    return SQLValue::integer(value);
}

template <typename T>
SQLValue sql(const std::optional<T>& value)
{
    return value ? sql(*value) : SQLValue::null();
}

} // namespace quillmere
