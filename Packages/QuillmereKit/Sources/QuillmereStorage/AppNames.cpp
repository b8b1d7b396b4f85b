/*
 * Numbers app names by their stored bytes. It tries the name that followed the previous one last
 * time, then a lookup by bytes, and only then decodes the text, so most repeated sweeps build no
 * QString.
 */
#include "QuillmereStorage/AppNames.h"

#include "QuillmereStorage/Row.h"

namespace quillmere {

std::uint32_t AppNames::number(const Row& row, int column)
{
    const std::string_view bytes = row.text(column);
    const std::uint32_t guess = m_last == noName ? noName : m_next[m_last];
    std::uint32_t found = noName;
    if (guess != noName && m_bytes[guess] == bytes) {
        found = guess;
    } else if (const auto known = m_byBytes.find(bytes); known != m_byBytes.end()) {
        found = known->second;
    } else {
        found = number(row.string(column));
        // Different byte strings that decode to the same text share one number through m_byText.
        m_byBytes.emplace(std::string(bytes), found);
    }
    // Records the successor for the next sweep's guess.
    if (m_last != noName)
        m_next[m_last] = found;
    m_last = found;
    return found;
}

std::uint32_t AppNames::number(const QString& name)
{
    const auto known = m_byText.constFind(name);
    if (known != m_byText.constEnd())
        return *known;
    const auto added = std::uint32_t(m_names.size());
    m_names.push_back(name);
    m_bytes.push_back(name.toStdString());
    m_next.push_back(noName);
    m_byText.insert(name, added);
    return added;
}

} // namespace quillmere
