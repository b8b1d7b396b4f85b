/*
 * Checks SystemProfilerBatteryReport, which turns system_profiler's JSON output for
 * SPPowerDataType into a BatteryReport of condition, maximum capacity percent and cycle count.
 * parse picks the first section named spbattery_information and reads its health dictionary. It
 * throws HardwareError when that section or its condition is missing, while malformed JSON
 * surfaces as the JSON library's parse_error. read runs the tool under a SystemRoot through
 * Command and parses what it prints, and a failing exit and a missing tool end in different
 * errors.
 */
#include "QuillmereHardware/HardwareError.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereHardware/SystemProfilerBatteryReport.h"

#include "Platform/Process/LaunchError.h"

#include "BatteryTestSupport.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The tool's output with one battery section whose health dictionary is health.
QByteArray outputWithHealth(const std::string& health)
{
    // health is spliced in right after the condition, so each fragment starts with its own comma,
    // and an empty one leaves a health dictionary holding only the condition "Good".
    return QByteArray::fromStdString(R"({"SPPowerDataType":[{"_name":"spbattery_information",)"
                                     R"("sppower_battery_health_info":{"sppower_battery_health":"Good")"
                                     + health + "}}]}");
}

} // namespace

TEST(SystemProfilerBatteryReport, ParsesTheBatterySectionOfAFullOutput)
{
    const BatteryReport report = SystemProfilerBatteryReport::parse(
        test::readFile(test::fixturePath("BatteryReport/SPPowerDataType-service-recommended.json")));
    EXPECT_EQ(report, (BatteryReport {"Service Recommended", 79, 1012}));
}

TEST(SystemProfilerBatteryReport, MaximumCapacityAsNumberOrText)
{
    struct Case {
        const char* name;
        std::string health;
        std::optional<std::int64_t> capacity;
    };
    // For text, the spaces, tabs, no-break spaces and percent signs around the digits are dropped,
    // and the rest must be a whole integer with at most one sign. So "87.5%", "+-5%", "8 7%" or a
    // value beyond 64 bits give none. A JSON number is cut to an integer, 87.9 becoming 87, and a
    // list gives none.
    const Case cases[] = {
        {"text with a percent sign", R"(,"sppower_battery_health_maximum_capacity":"87%")", 87},
        {"a space before the sign", R"(,"sppower_battery_health_maximum_capacity":"87 %")", 87},
        {"a no-break space before the sign", R"(,"sppower_battery_health_maximum_capacity":"100\u00a0%")", 100},
        {"spaces and tabs around", R"(,"sppower_battery_health_maximum_capacity":" \t87%\t")", 87},
        {"signs on both sides", R"(,"sppower_battery_health_maximum_capacity":"%87%%")", 87},
        {"a plus sign", R"(,"sppower_battery_health_maximum_capacity":"+87%")", 87},
        {"a minus sign", R"(,"sppower_battery_health_maximum_capacity":"-5%")", -5},
        {"a number", R"(,"sppower_battery_health_maximum_capacity":87)", 87},
        {"a real number is cut", R"(,"sppower_battery_health_maximum_capacity":87.9)", 87},
        {"a fraction in text", R"(,"sppower_battery_health_maximum_capacity":"87.5%")", std::nullopt},
        {"two signs", R"(,"sppower_battery_health_maximum_capacity":"+-5%")", std::nullopt},
        {"only a sign", R"(,"sppower_battery_health_maximum_capacity":"%")", std::nullopt},
        {"empty", R"(,"sppower_battery_health_maximum_capacity":"")", std::nullopt},
        {"a word", R"(,"sppower_battery_health_maximum_capacity":"Normal")", std::nullopt},
        {"a space inside", R"(,"sppower_battery_health_maximum_capacity":"8 7%")", std::nullopt},
        {"beyond 64 bits", R"(,"sppower_battery_health_maximum_capacity":"9223372036854775808%")", std::nullopt},
        {"a list", R"(,"sppower_battery_health_maximum_capacity":[87])", std::nullopt},
        {"missing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemProfilerBatteryReport::parse(outputWithHealth(c.health)).maximumCapacityPercent, c.capacity);
    }
}

TEST(SystemProfilerBatteryReport, CycleCountOnlyAsNumber)
{
    struct Case {
        const char* name;
        std::string health;
        std::optional<std::int64_t> cycles;
    };
    // Unlike the capacity, the cycle count is taken only from a JSON number; digits in text leave
    // it absent.
    const Case cases[] = {
        {"a number", R"(,"sppower_battery_cycle_count":213)", 213},
        {"digits in text", R"(,"sppower_battery_cycle_count":"213")", std::nullopt},
        {"missing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemProfilerBatteryReport::parse(outputWithHealth(c.health)).cycleCount, c.cycles);
    }
}

TEST(SystemProfilerBatteryReport, FindsTheBatterySectionOrFails)
{
    struct Case {
        const char* name;
        QByteArray output;
        const char* failure;
        const char* condition;
    };
    // The section name and condition are trimmed, so "spbattery_information " still matches and "
    // Normal\t" reads as "Normal", and only the first matching section counts. A top level that is
    // a list, or a single non-dictionary entry in the section list, fails as no battery. A battery
    // section without a health dictionary, or with a condition that is not text, fails as an
    // invalid reading.
    const Case cases[] = {
        {"a trailing space in the name and a padded condition",
         R"({"SPPowerDataType":[{"_name":"spbattery_information ",)"
         R"("sppower_battery_health_info":{"sppower_battery_health":" Normal\t"}}]})",
         "", "Normal"},
        {"the first battery section counts",
         R"({"SPPowerDataType":[{"_name":"sppower_information"},)"
         R"({"_name":"spbattery_information","sppower_battery_health_info":{"sppower_battery_health":"Good"}},)"
         R"({"_name":"spbattery_information","sppower_battery_health_info":{"sppower_battery_health":"Poor"}}]})",
         "", "Good"},
        {"no battery section", R"({"SPPowerDataType":[{"_name":"sppower_information"}]})", "This Mac has no battery", ""},
        {"no sections", R"({"SPPowerDataType":[]})", "This Mac has no battery", ""},
        {"no data type", R"({})", "This Mac has no battery", ""},
        {"a top level that is a list", R"([{"_name":"spbattery_information"}])", "This Mac has no battery", ""},
        {"a section that is no dictionary spoils the list",
         R"({"SPPowerDataType":[{"_name":"spbattery_information",)"
         R"("sppower_battery_health_info":{"sppower_battery_health":"Good"}},"extra"]})",
         "This Mac has no battery", ""},
        {"no health dictionary", R"({"SPPowerDataType":[{"_name":"spbattery_information"}]})",
         "Invalid battery reading: no battery condition", ""},
        {"a condition that is no text",
         R"({"SPPowerDataType":[{"_name":"spbattery_information","sppower_battery_health_info":)"
         R"({"sppower_battery_health":1}}]})",
         "Invalid battery reading: no battery condition", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::hardwareFailure([&] { SystemProfilerBatteryReport::parse(c.output); }), c.failure);
        // parse is called a second time only when the first call threw nothing, since an empty
        // failure text marks success.
        if (*c.failure == '\0') {
            EXPECT_EQ(SystemProfilerBatteryReport::parse(c.output).condition, c.condition);
        }
    }
}

TEST(SystemProfilerBatteryReport, MalformedOutputFailsWithTheJsonReadersError)
{
    // Empty output, cut-off JSON and the tool's plain-text layout are each rejected by the JSON
    // reader itself, not turned into a HardwareError.
    for (const char* output : {"", "{\"SPPowerDataType\":[", "Power:\n\n    Battery Information:\n"}) {
        SCOPED_TRACE(output);
        EXPECT_THROW(SystemProfilerBatteryReport::parse(output), nlohmann::json::parse_error);
    }
}

TEST(SystemProfilerBatteryReport, RunsTheToolUnderTheSystemRoot)
{
    // The temporary folder serves as the system root, so the tool is looked up at
    // usr/sbin/system_profiler beneath it, and the script finds the recorded output two levels
    // above itself.
    QTemporaryDir root;
    test::writeFile(root.filePath("recorded.json"),
                    test::readFile(test::fixturePath("BatteryReport/SPPowerDataType-service-recommended.json")));
    // The tool answers only when asked exactly for the power data as JSON.
    test::writeScript(root.filePath("usr/sbin/system_profiler"),
                      "#!/bin/sh\n"
                      "[ \"$#\" -eq 2 ] && [ \"$1\" = SPPowerDataType ] && [ \"$2\" = -json ] || exit 64\n"
                      "cat \"$(dirname \"$0\")/../../recorded.json\"\n");
    // The script exits with 64 unless it gets exactly the two arguments, so a matching report also
    // shows that read passes SPPowerDataType and -json in that order.
    const SystemProfilerBatteryReport source {Command(SystemRoot(root.path()))};
    EXPECT_EQ(source.read(), (BatteryReport {"Service Recommended", 79, 1012}));

    // The replaced tool prints valid JSON but exits with 3. The exit status wins, and the error
    // names the tool by its path within the root.
    test::writeScript(root.filePath("usr/sbin/system_profiler"), "#!/bin/sh\necho '{}'\nexit 3\n");
    try {
        source.read();
        ADD_FAILURE() << "a failing tool gave a report";
    } catch (const HardwareError& error) {
        EXPECT_STREQ(error.what(), "Command failed: /usr/sbin/system_profiler exited with 3");
    }

    QTemporaryDir empty;
    // In an empty root the tool does not exist, so read fails at launch with LaunchError, not with
    // a HardwareError.
    EXPECT_THROW(SystemProfilerBatteryReport(Command(SystemRoot(empty.path()))).read(), LaunchError);
}

TEST(BatteryReport, JsonLeavesOutWhatIsAbsent)
{
    // An absent capacity and cycle count are left out of the JSON.
    const nlohmann::ordered_json onlyCondition = BatteryReport {"Normal", std::nullopt, std::nullopt};
    EXPECT_EQ(onlyCondition.dump(), R"({"condition":"Normal"})");

    const BatteryReport full {"Service Recommended", 79, 1012};
    const nlohmann::ordered_json json = full;
    EXPECT_EQ(json.dump(), R"({"condition":"Service Recommended","maximumCapacityPercent":79,"cycleCount":1012})");
    EXPECT_EQ(json.get<BatteryReport>(), full);
    // condition is required when decoding; a report without it throws DecodingError.
    EXPECT_THROW(nlohmann::ordered_json::parse(R"({"cycleCount":3})").get<BatteryReport>(), DecodingError);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
