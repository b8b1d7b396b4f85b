#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// The battery's health at one moment.
struct HealthCheck {
    std::int64_t ts = 0;
    std::int64_t health = 0; // percent
    std::optional<std::int64_t> cycles = std::nullopt; // none when the battery does not count them
    QString condition; // as the system's battery report words it
    std::optional<std::int64_t> fullChargeMAh = std::nullopt;
    std::optional<std::int64_t> nominalMAh = std::nullopt;
    std::optional<std::int64_t> designMAh = std::nullopt;

    friend bool operator==(const HealthCheck&, const HealthCheck&) = default;
};

} // namespace quillmere
