/*
 * Streams compact JSON into a std::string. begin calls push an "empty" flag for each open object
 * or list and end calls pop it. name writes the key with its separating comma, and beginValue
 * places the comma before a list entry, skipping it right after a name. Callers keep begin and end
 * calls paired and use name only inside objects.
 */
#include "QuillmereCore/JsonText.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quillmere {

void JsonText::beginObject()
{
    beginValue();
    m_text += '{';
    m_empty.push_back(true);
}

void JsonText::endObject()
{
    m_text += '}';
    m_empty.pop_back();
}

void JsonText::beginArray()
{
    beginValue();
    m_text += '[';
    m_empty.push_back(true);
}

void JsonText::endArray()
{
    m_text += ']';
    m_empty.pop_back();
}

void JsonText::name(const char* key)
{
    // A comma goes before every key except the first in its object.
    if (!m_empty.back())
        m_text += ',';
    m_empty.back() = false;
    appendString(key, std::strlen(key));
    m_text += ':';
    m_afterName = true;
}

void JsonText::beginValue()
{
    // A value right after a name follows its colon, with no comma.
    if (m_afterName) {
        m_afterName = false;
        return;
    }
    // A top-level value has no enclosing container and so gets no comma.
    if (m_empty.empty())
        return;
    // Writing [1,2] shows the flag at work: the first value sees the flag true and writes no
    // comma, then sets it false, so the second value writes ",".
    if (!m_empty.back())
        m_text += ',';
    m_empty.back() = false;
}

void JsonText::write(std::int64_t number)
{
    beginValue();
    // 24 bytes hold any int64, whose longest form is 20 characters with the sign.
    std::array<char, 24> digits {};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    m_text.append(digits.data(), std::size_t(end - digits.data()));
}

void JsonText::write(double number)
{
    beginValue();
    // The library writes what JSON cannot hold as null.
    if (!std::isfinite(number)) {
        m_text += "null";
        return;
    }
    // The library's own conversion, which its dump() uses: the same digits
    // and the same form (a ".0" on whole numbers, its exponent style).
    std::array<char, 64> digits {};
    const char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), number);
    m_text.append(digits.data(), std::size_t(end - digits.data()));
}

void JsonText::write(bool value)
{
    beginValue();
    m_text += value ? "true" : "false";
}

void JsonText::write(const QString& text)
{
    beginValue();
    const QByteArray utf8 = text.toUtf8();
    appendString(utf8.constData(), std::size_t(utf8.size()));
}

void JsonText::null()
{
    beginValue();
    m_text += "null";
}

void JsonText::appendString(const char* utf8, std::size_t size)
{
    static constexpr char hex[] = "0123456789abcdef";
    m_text += '"';
    // Runs that need no escape go in whole: the bytes of UTF-8 sequences too,
    // as they stand.
    std::size_t run = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // Bytes from 0x20 up pass through unchanged, apart from the quote and backslash; this
        // includes every byte of a multi-byte UTF-8 sequence.
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        // The unescaped run before this byte is flushed first, so output keeps its order.
        m_text.append(utf8 + run, i - run);
        run = i + 1;
        switch (byte) {
        case '"':
            m_text += "\\\"";
            break;
        case '\\':
            m_text += "\\\\";
            break;
        case '\b':
            m_text += "\\b";
            break;
        case '\f':
            m_text += "\\f";
            break;
        case '\n':
            m_text += "\\n";
            break;
        case '\r':
            m_text += "\\r";
            break;
        case '\t':
            m_text += "\\t";
            break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xf]};
            m_text.append(escaped, sizeof escaped);
        }
        }
    }
    // The final run after the last escape is appended here.
    m_text.append(utf8 + run, size - run);
    m_text += '"';
}

} // namespace quillmere
