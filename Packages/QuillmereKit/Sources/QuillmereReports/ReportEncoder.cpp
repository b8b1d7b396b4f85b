/*
 * Checks every number in a report's JSON tree before dumping it, so an infinite or NaN value
 * throws instead of becoming text.
 */
#include "QuillmereReports/ReportEncoder.h"

#include <cmath>

namespace quillmere {

namespace {

void requireFinite(const nlohmann::json& json)
{
    if (json.is_number_float()) {
        if (!std::isfinite(json.get<double>()))
            throw ReportEncodingError("A report holds a number that is not finite");
    } else if (json.is_structured()) {
        // Arrays and objects are walked down to their leaves.
        for (const auto& element : json)
            requireFinite(element);
    }
}

} // namespace

std::string ReportEncoder::encode(const nlohmann::json& json) const
{
    requireFinite(json);
    // nlohmann::json keeps object keys sorted and never escapes "/".
    return json.dump();
}

} // namespace quillmere
