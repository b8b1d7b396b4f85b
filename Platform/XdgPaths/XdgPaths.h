#pragma once

#include <QString>

namespace quillmere::XdgPaths {

// "$XDG_CONFIG_HOME", or "~/.config" when it is unset or not absolute (a
// relative value is invalid and must be ignored).
QString configHome();
// "$XDG_DATA_HOME", or "~/.local/share" on the same terms.
QString dataHome();

} // namespace quillmere::XdgPaths
