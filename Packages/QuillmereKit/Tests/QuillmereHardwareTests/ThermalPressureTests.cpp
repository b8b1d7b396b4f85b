/*
 * Checks the ThermalPressure level type and NotifyThermalPressure, which reads the current level
 * through a NotificationCenter. thermalPressure maps raw values 0 to 4 to levels and every other
 * value to none, and levels are written to JSON as their number. The reader is run once against
 * DBusNotificationCenter, which reads a state file under a temporary SystemRoot. It is run once
 * more against ScriptedCenter to check the call sequence: registerCheck, then getState, then
 * cancel of the returned token, with cancel skipped when registration fails.
 */
#include "QuillmereHardware/NotifyThermalPressure.h"

#include "QuillmereCore/Coding.h"

#include "Platform/Notify/DBusNotificationCenter.h"

#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Answers registerCheck and getState as told and records what was cancelled.
class ScriptedCenter final : public NotificationCenter {
public:
    // Each status can be set to failed between reads to drive a different branch of the reader.
    NotifyStatus checkStatus = NotifyStatus::ok;
    NotifyStatus stateStatus = NotifyStatus::ok;
    std::uint64_t state = 0;
    QString checkedName;
    // Tokens are recorded in call order, so a count of cancels shows how many registrations were
    // released.
    std::vector<int> cancelled;

    // These two calls always fail, since only check, state and cancel are exercised here.
    NotifyStatus post(const QString&) override { return NotifyStatus::failed; }
    NotifyStatus registerDispatch(const QString&, int&, DispatchQueue, Handler) override { return NotifyStatus::failed; }
    NotifyStatus registerCheck(const QString& name, int& token) override
    {
        checkedName = name;
        // A fixed token lets the test match the cancelled token exactly.
        token = 41;
        return checkStatus;
    }
    NotifyStatus getState(int, std::uint64_t& value) override
    {
        value = state;
        return stateStatus;
    }
    NotifyStatus cancel(int token) override
    {
        cancelled.push_back(token);
        return NotifyStatus::ok;
    }
};

} // namespace

TEST(ThermalPressure, LevelsExistOnlyFromZeroToFour)
{
    struct Case {
        std::int64_t raw;
        std::optional<ThermalPressure> level;
        const char* word;
    };
    const Case cases[] = {
        {0, ThermalPressure::nominal, "nominal"},   {1, ThermalPressure::moderate, "moderate"},
        {2, ThermalPressure::heavy, "heavy"},       {3, ThermalPressure::trapping, "trapping"},
        {4, ThermalPressure::sleeping, "sleeping"}, {5, std::nullopt, ""},
        {-1, std::nullopt, ""},                     {std::numeric_limits<std::int64_t>::max(), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        const auto level = thermalPressure(c.raw);
        EXPECT_EQ(level, c.level);
        if (level) {
            EXPECT_EQ(toString(*level), QString::fromLatin1(c.word));
            // A level is written as the bare integer it came from, so nominal is 0 and sleeping is
            // 4.
            EXPECT_EQ(nlohmann::json(*level).dump(), std::to_string(c.raw));
            EXPECT_EQ(nlohmann::json(c.raw).get<ThermalPressure>(), *level);
        }
    }
    // Levels compare in raw order, so moderate (1) is less than heavy (2).
    EXPECT_LT(ThermalPressure::moderate, ThermalPressure::heavy);
    EXPECT_GT(ThermalPressure::sleeping, ThermalPressure::trapping);
    // Decoding rejects both an out-of-range number and the level's word.
    EXPECT_THROW(nlohmann::json(5).get<ThermalPressure>(), DecodingError);
    EXPECT_THROW(nlohmann::json("heavy").get<ThermalPressure>(), DecodingError);
}

// The state file sits at notify/<name> under the system root. A trailing newline is accepted.
// Values past 4, including the largest 64-bit value, give no level rather than being clamped. A
// missing file gives no level, not nominal.
TEST(NotifyThermalPressure, ReadsThePublishedStateUnderTheSystemRoot)
{
    struct Case {
        const char* state; // nullptr: never published
        std::optional<ThermalPressure> level;
    };
    const Case cases[] = {
        {"0", ThermalPressure::nominal},
        {"2\n", ThermalPressure::heavy},
        {"4", ThermalPressure::sleeping},
        {"5", std::nullopt}, // not a level, and certainly not "sleeping"
        {"18446744073709551615", std::nullopt},
        {"hot", std::nullopt},
        {nullptr, std::nullopt}, // nobody measured it (a Linux machine): not "nominal"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state ? c.state : "unset");
        QTemporaryDir root;
        if (c.state)
            test::writeFile(root.filePath("notify/com.apple.system.thermalpressurelevel"), c.state);
        // The DBus centre is pointed at the temporary root, so no real system state is read.
        const NotifyThermalPressure reader(std::make_shared<DBusNotificationCenter>(SystemRoot(root.path())));
        EXPECT_EQ(reader.read(), c.level);
    }
}

// The same reader is reused across three reads, so each read registers anew and cancels its own
// registration.
TEST(NotifyThermalPressure, CancelsItsRegistrationWhateverTheStateGave)
{
    auto center = std::make_shared<ScriptedCenter>();
    const NotifyThermalPressure reader(center);

    center->state = 1;
    EXPECT_EQ(reader.read(), ThermalPressure::moderate);
    EXPECT_EQ(center->checkedName, "com.apple.system.thermalpressurelevel");
    EXPECT_EQ(center->cancelled, std::vector<int> {41});

    // A failed getState still cancels the token, so the cancel count rises to 2.
    center->stateStatus = NotifyStatus::failed;
    EXPECT_EQ(reader.read(), std::nullopt);
    EXPECT_EQ(center->cancelled.size(), 2u);

    // Without a registration there is nothing to cancel.
    center->checkStatus = NotifyStatus::failed;
    // A failed registerCheck leaves no token, so the count stays at 2.
    EXPECT_EQ(reader.read(), std::nullopt);
    EXPECT_EQ(center->cancelled.size(), 2u);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
