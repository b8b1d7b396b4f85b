#include "QuillmereStorage/AppNames.h"

#include "QuillmereStorage/Row.h"

namespace quillmere {

std::uint32_t AppNames::number(const Row& row, int column)
{
    const std::string_view bytes = row.text(column);
    // A name that does not come after the last one starts the next sweep.
    if (!m_sweep.empty() && std::string_view(m_bytes[m_sweep.back()]) >= bytes) {
        m_before.swap(m_sweep);
        m_sweep.clear();
        m_cursor = 0;
    }
    std::uint32_t found = noName;
    for (; m_cursor < m_before.size(); ++m_cursor) {
        const int order = std::string_view(m_bytes[m_before[m_cursor]]).compare(bytes);
        if (order == 0)
            found = m_before[m_cursor++];
        if (order >= 0)
            break;
    }
    if (found == noName) {
        if (const auto known = m_byBytes.find(bytes); known != m_byBytes.end()) {
            found = known->second;
        } else {
            found = number(row.string(column));
            m_byBytes.emplace(std::string(bytes), found);
        }
    }
    m_sweep.push_back(found);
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
    m_byText.insert(name, added);
    return added;
}

} // namespace quillmere
