#pragma once

#include "QuillmereHardware/BatteryReading.h"
#include "QuillmereHardware/BatteryReport.h"
#include "QuillmereHardware/ChargeLimit.h"
#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/PowerSource.h"

#include <QString>

#include <ostream>

namespace quillmere {

namespace test {

// The text of the HardwareError that work throws; empty when it throws none.
template <typename Work>
QString hardwareFailure(Work&& work)
{
    try {
        work();
    } catch (const HardwareError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace test

// Test failures show the battery records as their JSON, not as bytes.

inline void PrintTo(const PowerSource::Port& port, std::ostream* out)
{
    *out << nlohmann::ordered_json(port).dump();
}

inline void PrintTo(const PowerSource& source, std::ostream* out)
{
    *out << nlohmann::ordered_json(source).dump();
}

inline void PrintTo(const BatteryReading& reading, std::ostream* out)
{
    *out << nlohmann::ordered_json(reading).dump();
}

inline void PrintTo(const BatteryReport& report, std::ostream* out)
{
    *out << nlohmann::ordered_json(report).dump();
}

inline void PrintTo(const ChargeLimit& limit, std::ostream* out)
{
    *out << "{isAvailable: " << limit.isAvailable << ", percent: ";
    if (limit.percent)
        *out << *limit.percent;
    else
        *out << "absent";
    *out << "}";
}

} // namespace quillmere
