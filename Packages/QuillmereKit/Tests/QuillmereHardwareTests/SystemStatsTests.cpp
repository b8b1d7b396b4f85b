/*
 * Checks how SystemStats turns two per-processor tick samples into CPU figures, how Thermal
 * reduces named sensor readings and an optional pressure level to chip, battery and SSD figures,
 * and how a whole snapshot is written to and read back from JSON. CPU::from takes the previous and
 * current tick vectors plus core groups and load averages. Thermal::from takes readings and an
 * optional ThermalPressure. The JSON test pins the exact text, including which keys are left out
 * when a part is absent, and checks that decoding what was written gives back an equal value.
 */
#include "QuillmereHardware/SystemStats.h"

#include "QuillmereCore/Coding.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

using CPU = SystemStats::CPU;
using CoreGroup = SystemStats::CoreGroup;

} // namespace

// The tick tuples read as user, system, idle, nice, as the first case's name shows: its deltas are
// 50, 20, 20, 10, so 80 of 100 ticks are busy, user plus nice is 60 and system is 20. No figures
// come back when no tick moved, when the two samples differ in length, or when either sample is
// empty. When idle goes backwards, its delta counts as 0. The overall figure comes from summed
// ticks, not from a mean of processors: 30 busy of 40 gives 75, while the processors show 75 and
// 0.
TEST(SystemStatsCPU, FiguresBetweenTwoTickSamples)
{
    struct Case {
        const char* name;
        std::vector<CPUTicks> previous;
        std::vector<CPUTicks> current;
        std::optional<CPU> expected;
    };
    const Case cases[] = {
        {"50 user, 10 nice, 20 system, 20 idle", {{100, 100, 100, 100}}, {{150, 120, 120, 110}},
         CPU {80.0, 60.0, 20.0, {80.0}, {}, {}}},
        {"nothing moved", {{100, 100, 100, 100}, {5, 5, 5, 5}}, {{100, 100, 100, 100}, {5, 5, 5, 5}}, std::nullopt},
        {"different lengths", {{0, 0, 0, 0}}, {{10, 0, 10, 0}, {10, 0, 10, 0}}, std::nullopt},
        {"no previous sample", {}, {{10, 0, 10, 0}}, std::nullopt},
        {"no current sample", {}, {}, std::nullopt},
        {"idle went backwards: 0 idle ticks, fully busy", {{100, 100, 500, 0}}, {{130, 110, 50, 0}},
         CPU {100.0, 75.0, 25.0, {100.0}, {}, {}}},
        {"a processor whose ticks stood still shows 0", {{0, 0, 0, 0}, {7, 7, 7, 7}}, {{30, 0, 10, 0}, {7, 7, 7, 7}},
         CPU {75.0, 75.0, 0.0, {75.0, 0.0}, {}, {}}},
        {"one decimal, halves away from zero", {{0, 0, 0, 0}}, {{1, 0, 7, 0}}, // 1/8 = 12.5 %
         CPU {12.5, 12.5, 0.0, {12.5}, {}, {}}},
        {"thirds", {{0, 0, 0, 0}}, {{2, 1, 0, 0}}, CPU {100.0, 66.7, 33.3, {100.0}, {}, {}}},
    };
    // SCOPED_TRACE puts the case name on any failure inside the loop, since all cases share one
    // EXPECT.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPU::from(c.previous, c.current, {}, {}), c.expected);
    }
}

TEST(SystemStatsCPU, KeepsGroupsThatCoverEveryProcessorAndRoundsLoad)
{
    const std::vector<CPUTicks> previous(8, CPUTicks {0, 0, 0, 0});
    const std::vector<CPUTicks> current(8, CPUTicks {1, 1, 1, 1});
    const std::vector<CoreGroup> six {{"Efficiency", 4}, {"Performance", 2}};
    const std::vector<CoreGroup> eight {{"Efficiency", 4}, {"Performance", 4}};

    EXPECT_TRUE(CPU::from(previous, current, six, {})->groups.empty());
    EXPECT_EQ(CPU::from(previous, current, eight, {})->groups, eight);
    EXPECT_EQ(CPU::from(previous, current, {}, {1.23456, 0.0, 2.006})->load, (std::vector<double> {1.23, 0.0, 2.01}));
    EXPECT_TRUE(CPU::from(previous, current, {}, {})->load.empty());
}

// Duplicate names keep the higher reading, so 45 and 51 count once as 51, and the mean is
// (51+40)/2 = 45.5. Readings of 130 and -1 fall outside the accepted range, and 44.44 rounds to
// 44.4. A second-group name only counts when no first-group name has a reading. In the last chip
// case, the 80 from the second group is ignored in favour of 42 and 43.
TEST(SystemStatsThermal, ChipFiguresFromTheFirstGroupWithReadings)
{
    struct Case {
        const char* name;
        std::vector<SensorReading> sensors;
        std::optional<double> hottest;
        std::optional<double> average;
        std::optional<double> coolest;
        std::int64_t count;
    };
    const Case cases[] = {
        {"two readings of one name count once, as the higher",
         {{"PMU tdie1", 45.0}, {"PMU tdie1", 51.0}, {"PMU tdie2", 40.0}}, 51.0, 45.5, 40.0, 2},
        {"readings of 130 and -1 are ignored", {{"PMU tdie1", 130.0}, {"PMU tdie2", -1.0}, {"PMU tdie3", 44.44}},
         44.4, 44.4, 44.4, 1},
        {"the second group when the first has none",
         {{"pACC MTR Temp Sensor0", 60.05}, {"eACC MTR Temp Sensor1", 50.0}, {"PMU tcal", 90.0}}, 60.1, 55.0, 50.0, 2},
        {"only the first group when both have readings",
         {{"SOC MTR Temp Sensor0", 80.0}, {"PMU2 tdie1", 42.0}, {"PMU tdie7", 43.0}}, 43.0, 42.5, 42.0, 2},
        {"no chip sensors", {{"gas gauge battery", 30.0}}, std::nullopt, std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No pressure is given here, so only the chip figures are under test.
        const auto thermal = SystemStats::Thermal::from(c.sensors, std::nullopt);
        EXPECT_EQ(thermal.chipHottest, c.hottest);
        EXPECT_EQ(thermal.chipAverage, c.average);
        EXPECT_EQ(thermal.chipCoolest, c.coolest);
        EXPECT_EQ(thermal.chipSensors, c.count);
    }
}

// Battery is the mean of its readings, (30+31)/2 = 30.5, and 36.04 rounds to 36.0 for the SSD. The
// pressure level is stored as its word. JSON keys come out in alphabetical order.
TEST(SystemStatsThermal, BatterySSDAndPressureWord)
{
    const std::vector<SensorReading> sensors {
        {"gas gauge battery", 30.0}, {"gas gauge battery", 31.0}, {"NAND CH0 temp", 36.04}, {"PMU tdie1", 47.0}};
    const auto thermal = SystemStats::Thermal::from(sensors, ThermalPressure::heavy);
    EXPECT_EQ(thermal.battery, 30.5);
    EXPECT_EQ(thermal.ssd, 36.0);
    EXPECT_EQ(thermal.pressure, QString("heavy"));
    EXPECT_EQ(nlohmann::json(thermal).dump(),
              R"({"battery":30.5,"chipAverage":47.0,"chipCoolest":47.0,"chipHottest":47.0,"chipSensors":1,"pressure":"heavy","ssd":36.0})");

    // Without a level there is no "pressure"; "chipSensors" is always written.
    EXPECT_EQ(nlohmann::json(SystemStats::Thermal::from({}, std::nullopt)).dump(), R"({"chipSensors":0})");
}

// A snapshot with only totals set still writes an empty fans array and a thermal object holding
// chipSensors.
TEST(SystemStats, JSONLeavesAbsentPartsOutButAlwaysHasThermalAndFans)
{
    SystemStats first;
    first.totals = SystemStats::Totals {1, 2, 3, 4};
    const nlohmann::json json = first;
    EXPECT_EQ(json.dump(), R"({"fans":[],"thermal":{"chipSensors":0},"totals":{"diskRead":1,"diskWritten":2,"networkIn":3,"networkOut":4}})");
    EXPECT_EQ(json.get<SystemStats>(), first);

    SystemStats full;
    // Every optional part is filled, so the loop can check that each one produces its key.
    full.cpu = CPU {80.0, 60.0, 20.0, {80.0, 80.0}, {{"Efficiency", 1}, {"Performance", 1}}, {1.5, 1.25, 1.0}};
    full.gpu = 30.0;
    full.memory = SystemStats::Memory {100, 60, 40, 15, 5, 20, 1, 2, QString("warning")};
    full.thermal = SystemStats::Thermal {30.5, 36.0, 51.0, 48.2, 45.0, 4, QString("nominal")};
    full.fans = {{2000, 1200, 5779}};
    full.storage = SystemStats::Storage {500277792768, 201326592000};
    full.transfer = SystemStats::Transfer {1024, 2048, 300, 30};
    full.uptime = 449458;
    full.memoryDetail = SystemStats::MemoryDetail {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    full.totals = SystemStats::Totals {1, 2, 3, 4};
    full.processes = 412;
    const nlohmann::json fullJSON = full;
    for (const char* key : {"cpu", "gpu", "memory", "thermal", "fans", "storage", "transfer", "uptime", "memoryDetail",
                            "totals", "processes"})
        EXPECT_TRUE(fullJSON.contains(key)) << key;
    EXPECT_EQ(fullJSON["memory"]["pressure"], "warning");
    EXPECT_EQ(fullJSON["cpu"]["groups"][0]["name"], "Efficiency");
    // Transfer figures are written as doubles, so 2048 comes back as 2048.0.
    EXPECT_EQ(fullJSON["transfer"]["diskWrite"], 2048.0);
    EXPECT_EQ(fullJSON.get<SystemStats>(), full);

    // An object holding only fans cannot be decoded into a SystemStats.
    EXPECT_THROW(nlohmann::json::parse(R"({"fans":[]})").get<SystemStats>(), DecodingError);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
