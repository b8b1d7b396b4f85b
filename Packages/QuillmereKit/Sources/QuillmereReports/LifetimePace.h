#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>

namespace quillmere {

// The battery's average cycles per week since the Mac was set up.
struct LifetimePace {
    enum class Status {
        early,    // "early": under 30 days, too soon to judge
        unlikely, // "unlikely": more than two cycles a day
        ok,       // "ok"
    };

    QString since; // the setup date, local ISO text
    std::int64_t days = 0; // whole days since then
    std::int64_t cycles = 0;
    double cyclesPerWeek = 0; // one decimal
    Status status = Status::ok;

    friend bool operator==(const LifetimePace&, const LifetimePace&) = default;
};

QString rawWord(LifetimePace::Status status);

void to_json(nlohmann::json& json, const LifetimePace& pace);

} // namespace quillmere
