#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// A power-management assertion, held by some process, that keeps the Mac from
// sleeping.
struct SleepBlocker {
    std::int64_t id = 0;
    std::int32_t pid = 0;
    QString process;
    // The process on whose behalf the assertion is held, when that is another one.
    std::optional<QString> onBehalfOf;
    QString type;
    // The name the holder gave the assertion; may be empty.
    QString name;
    // When the assertion was created, whole seconds since 1970 (UTC); 0 when
    // the assertion carries no start time.
    std::int64_t since = 0;

    friend bool operator==(const SleepBlocker&, const SleepBlocker&) = default;
};

// One object with the keys "id", "pid", "process", "onBehalfOf", "type",
// "name" and "since"; "onBehalfOf" is left out when absent.
void to_json(nlohmann::json& json, const SleepBlocker& blocker);
// Requires every key but "onBehalfOf" (a null "onBehalfOf" reads as absent);
// other keys are ignored. Throws DecodingError otherwise.
void from_json(const nlohmann::json& json, SleepBlocker& blocker);

} // namespace quillmere
