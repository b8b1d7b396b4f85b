#pragma once

#include <QVariant>

namespace quillmere {

// An Info.plist flag is set: a true Boolean, or the text "1" or "yes" in any case.
bool isBundleFlagSet(const QVariant& value);

} // namespace quillmere
