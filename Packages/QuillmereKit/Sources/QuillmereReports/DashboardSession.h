#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// One session as the dashboard lists it: the stored session with its times
// as local text, its mode by name and its length as a duration text. The
// dashboard document knows it as its Session.
struct DashboardSession {
    std::optional<std::int64_t> id;
    std::int64_t startTs = 0;
    std::int64_t lastTs = 0;
    std::optional<std::int64_t> endTs; // none while the session is open
    QString startedAt;
    QString lastAt;
    std::optional<QString> endedAt;
    QString mode;
    bool darkWake = false;
    std::int64_t startCharge = 0;
    std::int64_t endCharge = 0;
    std::optional<std::int64_t> startMah;
    std::optional<std::int64_t> endMah;
    bool imported = false;
    QString duration;
    std::int64_t change = 0; // endCharge minus startCharge, negative when the charge fell

    friend bool operator==(const DashboardSession&, const DashboardSession&) = default;
};

void to_json(nlohmann::json& json, const DashboardSession& session);

} // namespace quillmere
