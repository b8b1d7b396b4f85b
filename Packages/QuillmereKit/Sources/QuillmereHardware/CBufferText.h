#pragma once

#include <QString>

#include <span>

namespace quillmere {

// The text of a zero-terminated byte buffer as C interfaces fill it: the bytes
// before the first zero byte (all of them when there is none), decoded as
// UTF-8 with each invalid sequence replaced by U+FFFD. Never fails.
QString stringFromCBuffer(std::span<const char> buffer);

} // namespace quillmere
