#pragma once

#include "QuillmereHardware/ChargeLimit.h"

namespace quillmere {

// Gives the charge limit. Never fails: what cannot be read is left out.
class ChargeLimitSource {
public:
    virtual ~ChargeLimitSource() = default;
    virtual ChargeLimit read() const = 0;
};

} // namespace quillmere
