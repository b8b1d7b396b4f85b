/*
 * Checks Temperatures::fromSensors, which reduces named sensor readings to a battery, chip and SSD
 * figure, and checks its JSON form. The cases fix the name prefixes that pick each figure, which
 * are case-sensitive and must start the name, for both macOS-style and Linux-style sensor names.
 * They also fix the range that drops 130, -1 and NaN but keeps 0, the preference for the first
 * chip group over the second, and rounding to one decimal with halves away from zero.
 */
#include "QuillmereHardware/Temperatures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

TEST(Temperatures, FiguresFromNamedSensors)
{
    // A NaN reading shows that non-numbers are dropped like out-of-range values.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<SensorReading> sensors;
        // The aggregate order is battery, chip, ssd, as the JSON test's field names confirm.
        Temperatures expected;
    };
    // In the Linux drive case, the SSD is the hottest of the drivetemp and nvme readings (39 over
    // 36). The reading named iwlwifi matches no prefix and is ignored.
    const Case cases[] = {
        {"the first chip group wins over a hotter second group",
         {{"PMU tdie1", 45.26}, {"PMU2 tdie4", 51.04}, {"pACC MTR Temp Sensor2", 70}},
         {std::nullopt, 51.0, std::nullopt}},
        {"the second chip group counts when the first has none, halves rounded away from zero",
         {{"pACC MTR Temp Sensor0", 60.05}, {"SOC MTR Temp Sensor1", 58}, {"PMU tcal", 80}},
         {std::nullopt, 60.1, std::nullopt}},
        {"a first-group sensor out of range leaves the second group in charge",
         {{"PMU tdie1", 130}, {"eACC MTR Temp Sensor0", 41.04}},
         {std::nullopt, 41.0, std::nullopt}},
        {"battery is the mean; 130 is dropped, 0 is kept",
         {{"gas gauge battery", 30.0}, {"gas gauge battery", 31.0}, {"gas gauge battery", 130.0}},
         {30.5, std::nullopt, std::nullopt}},
        {"a battery reading of exactly 0 is a reading",
         {{"gas gauge battery", 0.0}, {"gas gauge battery", 1.0}},
         {0.5, std::nullopt, std::nullopt}},
        {"ssd is the hottest NAND sensor; -1 and NaN are dropped",
         {{"NAND CH0 temp", 35.96}, {"NAND CH1 temp", 38.04}, {"NAND CH2 temp", -1}, {"NAND CH3 temp", nan}},
         {std::nullopt, std::nullopt, 38.0}},
        {"an ssd reading of -1 alone leaves ssd absent", {{"NAND CH0 temp", -1}}, {}},
        {"prefixes are case-sensitive and must start the name",
         {{"nand CH0 temp", 40}, {"Gas gauge battery", 30}, {"X PMU tdie1", 50}},
         {}},
        {"no sensors", {}, Temperatures::unavailable()},
        // A Linux machine's sensors, named by their chip and label.
        {"a die temperature wins over the offset control temperature",
         {{"k10temp Tctl", 70.0}, {"k10temp Tdie", 43.0}, {"k10temp Tccd1", 41.5}},
         {std::nullopt, 43.0, std::nullopt}},
        {"without a die temperature the control one counts",
         {{"k10temp Tctl", 62.25}, {"k10temp Tccd1", 58.0}, {"acpitz temp1", 80.0}},
         {std::nullopt, 62.3, std::nullopt}},
        {"drives and batteries by their chips' names",
         {{"drivetemp temp1", 36.0}, {"nvme Composite", 39.0}, {"BAT1 temp", 29.0}, {"iwlwifi_1 temp1", 45.0}},
         {29.0, std::nullopt, 39.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole Temperatures values checks that figures not named in a case stay absent.
        EXPECT_EQ(Temperatures::fromSensors(c.sensors), c.expected);
    }
}

// An absent figure writes no key, so unavailable() gives an empty object. When reading, a null
// value decodes the same as a missing key.
TEST(Temperatures, JSONLeavesAbsentFiguresOut)
{
    const Temperatures temperatures {30.5, std::nullopt, 38.0};
    const nlohmann::json json = temperatures;
    EXPECT_EQ(json.dump(), R"({"battery":30.5,"ssd":38.0})");
    EXPECT_EQ(json.get<Temperatures>(), temperatures);
    EXPECT_EQ(nlohmann::json(Temperatures::unavailable()).dump(), "{}");
    EXPECT_EQ(nlohmann::json::parse(R"({"chip":51.0,"ssd":null})").get<Temperatures>(),
              (Temperatures {std::nullopt, 51.0, std::nullopt}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
