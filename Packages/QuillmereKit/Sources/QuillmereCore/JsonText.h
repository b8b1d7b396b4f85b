#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {

// Compact JSON written straight out, byte for byte as the JSON library's
// dump() writes the same values: text as UTF-8 with only what JSON requires
// escaped, numbers in the library's own shortest form. For a record written
// every minute, no tree of values is built first. A record writes its keys
// through field(), orNull() and ifPresent(), in the order it fixes, as it
// builds its JSON object through Coding::ObjectBuilder; a record or closed
// set inside it writes itself with a writeJson(JsonText&, const T&) of its own.
class JsonText {
public:
    // capacity: the bytes expected, taken at once.
    explicit JsonText(std::size_t capacity = 0) { m_text.reserve(capacity); }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    template <typename T>
    void field(const char* key, const T& value)
    {
        name(key);
        write(value);
    }
    // The value, or null when there is none.
    template <typename T>
    void orNull(const char* key, const std::optional<T>& value)
    {
        name(key);
        if (value)
            write(*value);
        else
            null();
    }
    // The key only when value is present.
    template <typename T>
    void ifPresent(const char* key, const std::optional<T>& value)
    {
        if (value)
            field(key, *value);
    }

    void write(std::int64_t number);
    void write(double number);
    void write(bool value);
    void write(const QString& text);
    void null();
    template <typename Element>
    void write(const std::vector<Element>& list)
    {
        beginArray();
        for (const Element& element : list)
            write(element);
        endArray();
    }
    // A record or closed set writes itself.
    template <typename Record>
    void write(const Record& record)
    {
        writeJson(*this, record);
    }

    QByteArray bytes() const { return QByteArray(m_text.data(), qsizetype(m_text.size())); }

private:
    void name(const char* key);
    // Before a value: the comma after the list's value before it.
    void beginValue();
    void appendString(const char* utf8, std::size_t size);

    // Built in a standard string, whose appends are inline: a QByteArray's
    // each cost a call.
    std::string m_text;
    // For each object and list open: nothing is in it yet.
    std::vector<bool> m_empty;
    bool m_afterName = false;
};

} // namespace quillmere
