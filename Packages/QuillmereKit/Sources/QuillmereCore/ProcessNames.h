#pragma once

#include "QuillmereCore/Language.h"

#include <QString>

namespace quillmere {

// Names a user understands for well-known system processes.
namespace ProcessNames {

// The friendly name of a process in the language; any other name comes back
// unchanged. Exact, case-sensitive lookup.
QString plain(const QString& name, Language language);

// Whether the process has a friendly name (is one of the known system processes).
bool isNamed(const QString& name);

} // namespace ProcessNames
} // namespace quillmere
