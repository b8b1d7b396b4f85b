#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// The likely cause of a night's dark wakes.
struct NightCause {
    enum class Kind {
        wakeSource,    // "wake_source": one wake source caused most dark wakes
        wakeRequester, // "wake_requester": one process scheduled many wakes
        unclear,       // "unclear": nothing stands out; no name, count or action
    };

    Kind kind = Kind::unclear;
    std::optional<QString> name;       // the wake source's cause text, or the requesting process
    std::optional<std::int64_t> count; // its dark wakes, or its wake requests
    std::optional<QString> action;     // what the user can do about a wake source

    friend bool operator==(const NightCause&, const NightCause&) = default;
};

QString rawWord(NightCause::Kind kind);

void to_json(nlohmann::json& json, const NightCause& cause);

} // namespace quillmere
