/*
 * Checks that hardware records decoded from JSON accept a number only when it is of the field's
 * kind and within its range, and otherwise throw DecodingError. with starts from a record's valid
 * JSON text, replaces one key, and returns a closure that decodes the result as the given record
 * type. expectCases runs each Case under its own trace and expects it either to decode or to throw
 * DecodingError. Both ordered and plain nlohmann JSON types are exercised.
 */
#include "QuillmereHardware/BatteryReading.h"
#include "QuillmereHardware/PowerSource.h"
#include "QuillmereHardware/ProcessActivity.h"
#include "QuillmereHardware/SleepBlocker.h"
#include "QuillmereHardware/SystemStats.h"
#include "QuillmereHardware/ThermalPressure.h"

#include "QuillmereCore/Coding.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Decoding of a record's valid JSON with one value replaced.
template <typename Record, typename Json>
std::function<void()> with(const char* text, const char* key, Json value)
{
    // The texts below are valid records, so parsing succeeds. The lambda captures json by value,
    // so decoding happens only when expectCases calls it.
    Json json = Json::parse(text);
    // Assigning to a missing key adds it, as voltageMV, memory and storage are, so optional fields
    // can be tested too.
    json[key] = std::move(value);
    // The template keyword is needed because json's type depends on the Json parameter.
    return [json] { (void)json.template get<Record>(); };
}

struct Case {
    const char* name;
    std::function<void()> decode;
    bool decodes;
};

// A failing case must throw DecodingError itself; any other exception, or none, fails the check.
void expectCases(std::initializer_list<Case> cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.decodes)
            EXPECT_NO_THROW(c.decode());
        else
            EXPECT_THROW(c.decode(), DecodingError);
    }
}

using Ordered = nlohmann::ordered_json;
using Sorted = nlohmann::json;

constexpr const char* reading
    = R"({"chargePercent":80,"isCharging":false,"isFullyCharged":false,"isPluggedIn":true,"cycleCount":12})";
constexpr const char* blocker
    = R"({"id":1,"pid":42,"process":"backupd","type":"PreventUserIdleSystemSleep","name":"Backup","since":100})";
constexpr const char* sample = R"({"pid":42,"path":"/usr/bin/backupd","cpuPercent":1.5,"energyImpact":2,"gpuPercent":0})";
// This text has no memory or storage key. The cases below add them, so only the added value can
// cause a failure.
constexpr const char* stats = R"({"thermal":{"chipSensors":0},"fans":[]})";
constexpr const char* adapter
    = R"({"name":"96W","maker":"Apple","kind":"USB-C","offeredVoltagesMV":[5000],"signature":"s"})";

} // namespace

// Records read back from a file or another program decode as the shared
// records do: a number must be of its field's kind and within its range.
TEST(HardwareRecordDecoding, TakesOnlyNumbersOfTheFieldsKindAndRange)
{
    // A whole number in floating form, such as 13.0 or pid 3.0, decodes. Fractions, 1e30 (beyond
    // any integer field), a pid of 2^32, true for a count and 1 for a flag all throw.
    expectCases({
        {"a whole count", with<BatteryReading, Ordered>(reading, "cycleCount", 13), true},
        {"a whole count written as 13.0", with<BatteryReading, Ordered>(reading, "cycleCount", 13.0), true},
        {"a count of 2.7", with<BatteryReading, Ordered>(reading, "cycleCount", 2.7), false},
        {"a count of 1e30", with<BatteryReading, Ordered>(reading, "cycleCount", 1e30), false},
        {"a count that is true", with<BatteryReading, Ordered>(reading, "cycleCount", true), false},
        {"an optional figure of 1e30", with<BatteryReading, Ordered>(reading, "voltageMV", 1e30), false},
        {"a flag that is 1", with<BatteryReading, Ordered>(reading, "isCharging", 1), false},
        {"an offered voltage of 2.7", with<PowerSource, Ordered>(adapter, "offeredVoltagesMV", Ordered {5000, 2.7}),
         false},
        {"a pid of 3.0", with<SleepBlocker, Sorted>(blocker, "pid", 3.0), true},
        {"a pid beyond 32 bits", with<SleepBlocker, Sorted>(blocker, "pid", std::int64_t(1) << 32), false},
        {"a pid of 1e30", with<SleepBlocker, Sorted>(blocker, "pid", 1e30), false},
        {"a start of 1e30", with<SleepBlocker, Sorted>(blocker, "since", 1e30), false},
        {"a process sample's pid of 2.7", with<ProcessSample, Sorted>(sample, "pid", 2.7), false},
        {"a memory total below zero",
         with<SystemStats, Sorted>(stats, "memory",
                                   Sorted {{"total", -1}, {"used", 0}, {"app", 0}, {"wired", 0}, {"compressed", 0},
                                           {"cached", 0}, {"swapUsed", 0}, {"swapTotal", 0}}),
         false},
        {"a fan's speed as text", with<SystemStats, Sorted>(stats, "fans", Sorted::parse(R"([{"rpm":"fast","min":0,"max":0}])")),
         false},
        {"a storage figure of 1e30",
         with<SystemStats, Sorted>(stats, "storage", Sorted {{"total", 1e30}, {"available", 0}}), false},
        {"a thermal pressure of 2.0", [] { (void)Sorted(2.0).get<ThermalPressure>(); }, true},
        {"a thermal pressure of 2.5", [] { (void)Sorted(2.5).get<ThermalPressure>(); }, false},
        {"a thermal pressure of 1e30", [] { (void)Sorted(1e30).get<ThermalPressure>(); }, false},
        {"a process list that is no list", with<ProcessActivity, Sorted>(R"({"date":1,"processes":[]})", "processes", 3),
         false},
    });
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
