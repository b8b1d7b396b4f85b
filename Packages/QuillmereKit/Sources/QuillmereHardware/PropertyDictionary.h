#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// A dictionary of properties with typed, forgiving accessors, over the maps
// that the I/O registry, property lists (Platform/PropertyList) and JSON
// (QJsonObject::toVariantMap, QJsonDocument::toVariant) give. No accessor
// fails or logs: a missing key, or a value of another kind, gives an absent,
// empty or false result, and the reader that asked decides what that means.
//
// "Number" below means a numeric or Boolean value (qint64, int, double, bool
// and the other integer kinds); text is never parsed as a number.
class PropertyDictionary {
public:
    PropertyDictionary() = default;
    PropertyDictionary(QVariantMap values) : m_values(std::move(values)) {}

    const QVariantMap& values() const { return m_values; }
    bool isEmpty() const { return m_values.isEmpty(); }

    // A nested dictionary; empty for anything else.
    PropertyDictionary dictionary(const QString& key) const;
    // A number as a 64-bit integer: a fraction is cut toward zero, true is 1,
    // false is 0 (a real beyond the integer range saturates, not-a-number is 0);
    // absent for anything else.
    std::optional<std::int64_t> integer(const QString& key) const;
    // A number read as a truth value: 0 is false, anything else true; false
    // for anything else.
    bool boolean(const QString& key) const;
    // A text without its leading and trailing spaces and tabs (line breaks
    // stay); absent for anything else.
    std::optional<QString> string(const QString& key) const;
    // A list whose every element is a dictionary; empty for anything else,
    // also when a single element is not a dictionary.
    std::vector<PropertyDictionary> array(const QString& key) const;
    // A number as the decimal text of integer(key), or a text as string(key)
    // gives it; empty for anything else.
    QString text(const QString& key) const;

    friend bool operator==(const PropertyDictionary&, const PropertyDictionary&) = default;

private:
    QVariantMap m_values;
};

} // namespace quillmere
