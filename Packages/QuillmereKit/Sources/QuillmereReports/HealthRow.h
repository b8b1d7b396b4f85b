#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// One stored health check as the health table shows it.
struct HealthRow {
    QString at; // local ISO text
    std::int64_t health = 0; // percent
    std::optional<std::int64_t> cycles; // none when the battery does not count them
    QString condition; // as stored
    std::optional<std::int64_t> fullMah;
    std::optional<std::int64_t> nominalMah;
    std::optional<std::int64_t> designMah;
    std::optional<double> capacityPercent; // nominal of design, one decimal; only with both non-zero

    friend bool operator==(const HealthRow&, const HealthRow&) = default;
};

void to_json(nlohmann::json& json, const HealthRow& row);

} // namespace quillmere
