#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmere {

// A notification the agent wants shown; the application posts it.
struct Alert {
    QString title;
    QString body;
    std::optional<QString> brief; // a short form, for alerts that have one

    friend bool operator==(const Alert&, const Alert&) = default;
};

// "brief" is written only when present. Decoding needs "title" and "body" as
// texts and throws DecodingError otherwise.
void to_json(nlohmann::json& json, const Alert& alert);
void from_json(const nlohmann::json& json, Alert& alert);

} // namespace quillmere
