/*
 * Converts a process sample to and from JSON: pid, path, cpuPercent and energyImpact are always
 * written and required on reading, while gpuPercent is optional both ways.
 */
#include "QuillmereHardware/ProcessSample.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& j, const ProcessSample& sample)
{
    j = nlohmann::json {
        {"pid", sample.pid},
        {"path", sample.path.toStdString()},
        {"cpuPercent", sample.cpuPercent},
        {"energyImpact", sample.energyImpact},
    };
    Coding::putIfPresent(j, "gpuPercent", sample.gpuPercent);
}

void from_json(const nlohmann::json& j, ProcessSample& sample)
{
    sample.pid = Coding::required<std::int32_t>(j, "pid");
    // The path goes out as a std::string from toStdString and comes back as a QString through
    // Coding::required.
    sample.path = Coding::required<QString>(j, "path");
    sample.cpuPercent = Coding::required<double>(j, "cpuPercent");
    sample.energyImpact = Coding::required<double>(j, "energyImpact");
    sample.gpuPercent = Coding::optional<double>(j, "gpuPercent");
}

} // namespace quillmere
