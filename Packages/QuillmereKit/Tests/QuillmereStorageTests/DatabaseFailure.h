#pragma once

#include "QuillmereStorage/DatabaseError.h"

#include <QString>

namespace quillmere::test {

// The message of the DatabaseError that action throws, or "(none)".
template <typename Action>
QString failure(Action&& action)
{
    try {
        action();
    } catch (const DatabaseError& error) {
        return error.message();
    }
    return QStringLiteral("(none)");
}

} // namespace quillmere::test
