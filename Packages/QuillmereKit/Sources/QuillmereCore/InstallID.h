#pragma once

#include <QString>

namespace quillmere {

class SharedContainer;

// The identifier of this installation, kept as "install-id" in the container.
namespace InstallID {

// The stored identifier exactly as stored (either letter case); when there is
// none, or it is no UUID, a new upper-case UUID that is stored for next time.
// Never fails: a write that fails still gives this run an identifier.
QString load(const SharedContainer& container);

} // namespace InstallID
} // namespace quillmere
