#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// A stretch in which the display was off while the Mac stayed awake on battery.
struct DarkStretch {
    // A process that held a sleep blocker during the stretch.
    struct Holder {
        QString name; // on whose behalf the blocker was held, else its holder
        std::int64_t seconds = 0; // held inside the stretch, overlaps counted once
        friend bool operator==(const Holder&, const Holder&) = default;
    };

    std::int64_t fromTs = 0; // the display went off
    std::int64_t toTs = 0;
    std::int64_t seconds = 0;
    std::optional<std::int64_t> drain; // first reading's charge minus the last one's
    std::vector<Holder> holders;       // longest first

    friend bool operator==(const DarkStretch&, const DarkStretch&) = default;
};

void to_json(nlohmann::json& json, const DarkStretch::Holder& holder);
void to_json(nlohmann::json& json, const DarkStretch& stretch);

} // namespace quillmere
