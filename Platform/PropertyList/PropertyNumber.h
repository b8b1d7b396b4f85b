#pragma once

#include <QVariant>

namespace quillmere {

// Whether a property value holds a number: an integer of any width or a real.
// A Boolean is no number.
bool isPropertyNumber(const QVariant& value);

} // namespace quillmere
