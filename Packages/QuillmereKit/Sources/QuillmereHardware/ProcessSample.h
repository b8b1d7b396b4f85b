#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

// One process of a process sample.
struct ProcessSample {
    // The process identifier as the process tool printed it.
    std::int32_t pid = 0;
    // The executable's path, or the path of the app responsible for an XPC service.
    QString path;
    // CPU over the sample interval, percent; a fully busy core counts 100.
    double cpuPercent = 0;
    // The process tool's energy-impact score, unitless.
    double energyImpact = 0;
    // Share of GPU time over the interval, percent from 0 to 100; 0 for a
    // process the graphics accelerator lists no time for, absent where no
    // per-process GPU time is kept at all (Linux).
    std::optional<double> gpuPercent;

    friend bool operator==(const ProcessSample&, const ProcessSample&) = default;
};

void to_json(nlohmann::json& j, const ProcessSample& sample);
void from_json(const nlohmann::json& j, ProcessSample& sample);

} // namespace quillmere
