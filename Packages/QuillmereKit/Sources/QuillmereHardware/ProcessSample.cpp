#include "QuillmereHardware/ProcessSample.h"

#include "QuillmereHardware/HardwareJson.h"

namespace quillmere {

void to_json(nlohmann::json& j, const ProcessSample& sample)
{
    j = nlohmann::json {
        {"pid", sample.pid},
        {"path", sample.path.toStdString()},
        {"cpuPercent", sample.cpuPercent},
        {"energyImpact", sample.energyImpact},
        {"gpuPercent", sample.gpuPercent},
    };
}

void from_json(const nlohmann::json& j, ProcessSample& sample)
{
    sample.pid = j.at("pid").get<std::int32_t>();
    sample.path = HardwareJson::required<QString>(j, "path");
    sample.cpuPercent = j.at("cpuPercent").get<double>();
    sample.energyImpact = j.at("energyImpact").get<double>();
    sample.gpuPercent = j.at("gpuPercent").get<double>();
}

} // namespace quillmere
