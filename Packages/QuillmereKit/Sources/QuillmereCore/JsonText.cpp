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
    m_bytes += '{';
    m_empty.push_back(true);
}

void JsonText::endObject()
{
    m_bytes += '}';
    m_empty.pop_back();
}

void JsonText::beginArray()
{
    beginValue();
    m_bytes += '[';
    m_empty.push_back(true);
}

void JsonText::endArray()
{
    m_bytes += ']';
    m_empty.pop_back();
}

void JsonText::name(const char* key)
{
    if (!m_empty.back())
        m_bytes += ',';
    m_empty.back() = false;
    appendString(key, qsizetype(std::strlen(key)));
    m_bytes += ':';
    m_afterName = true;
}

void JsonText::beginValue()
{
    if (m_afterName) {
        m_afterName = false;
        return;
    }
    if (m_empty.empty())
        return;
    if (!m_empty.back())
        m_bytes += ',';
    m_empty.back() = false;
}

void JsonText::write(std::int64_t number)
{
    beginValue();
    std::array<char, 24> digits {};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    m_bytes.append(digits.data(), end - digits.data());
}

void JsonText::write(double number)
{
    beginValue();
    // The library writes what JSON cannot hold as null.
    if (!std::isfinite(number)) {
        m_bytes += "null";
        return;
    }
    // The library's own conversion, which its dump() uses: the same digits
    // and the same form (a ".0" on whole numbers, its exponent style).
    std::array<char, 64> digits {};
    const char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), number);
    m_bytes.append(digits.data(), end - digits.data());
}

void JsonText::write(bool value)
{
    beginValue();
    m_bytes += value ? "true" : "false";
}

void JsonText::write(const QString& text)
{
    beginValue();
    const QByteArray utf8 = text.toUtf8();
    appendString(utf8.constData(), utf8.size());
}

void JsonText::null()
{
    beginValue();
    m_bytes += "null";
}

void JsonText::appendString(const char* utf8, qsizetype size)
{
    static constexpr char hex[] = "0123456789abcdef";
    m_bytes += '"';
    // Runs that need no escape go in whole: the bytes of UTF-8 sequences too,
    // as they stand.
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        m_bytes.append(utf8 + run, i - run);
        run = i + 1;
        switch (byte) {
        case '"':
            m_bytes += "\\\"";
            break;
        case '\\':
            m_bytes += "\\\\";
            break;
        case '\b':
            m_bytes += "\\b";
            break;
        case '\f':
            m_bytes += "\\f";
            break;
        case '\n':
            m_bytes += "\\n";
            break;
        case '\r':
            m_bytes += "\\r";
            break;
        case '\t':
            m_bytes += "\\t";
            break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xf]};
            m_bytes.append(escaped, sizeof escaped);
        }
        }
    }
    m_bytes.append(utf8 + run, size - run);
    m_bytes += '"';
}

} // namespace quillmere
