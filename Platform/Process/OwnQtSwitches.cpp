/*
 * Keeps the switch names and values in one table. apply() sets each one with setenv, overwriting
 * any value already there. ChildEnvironment copies environ, leaving out each entry isOwnQtSwitch()
 * recognises, then builds the null-ended pointer array posix_spawn takes.
 */
#include "Platform/Process/OwnQtSwitches.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace quillmere {
namespace {

struct QtSwitch {
    const char* name;
    const char* value;
};

constexpr QtSwitch qtSwitches[] = {
    {"QT_NO_GLIB", "1"},
    {"QT_ENABLE_REGEXP_JIT", "0"},
};

// Whether an environment entry ("NAME=value") sets one of the switches.
bool isOwnQtSwitch(const char* entry)
{
    for (const QtSwitch& qtSwitch : qtSwitches) {
        const std::size_t length = std::strlen(qtSwitch.name);
        // The '=' check stops a longer name such as "QT_NO_GLIBX=1" from matching "QT_NO_GLIB".
        if (std::strncmp(entry, qtSwitch.name, length) == 0 && entry[length] == '=')
            return true;
    }
    return false;
}

} // namespace

void OwnQtSwitches::apply()
{
    for (const QtSwitch& qtSwitch : qtSwitches)
        ::setenv(qtSwitch.name, qtSwitch.value, 1);
}

OwnQtSwitches::ChildEnvironment::ChildEnvironment()
{
    for (char** entry = environ; entry && *entry; ++entry) {
        if (!isOwnQtSwitch(*entry))
            m_entries.emplace_back(*entry);
    }
    for (QByteArray& entry : m_entries)
        m_pointers.push_back(entry.data());
    m_pointers.push_back(nullptr);
}

} // namespace quillmere
