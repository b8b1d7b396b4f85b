/*
 * Pins the text that reports write: a DailyReport encoded directly must match the encoding of its
 * JSON tree. It also covers mode names, duration text, half-to-even rounding and the
 * ReportEncoder's output rules. Most cases sit at edges: extreme timestamps, strings that need
 * escapes, negative zero, very small and very large doubles, not-a-number and infinities, and
 * values exactly halfway between two roundings.
 */
#include "QuillmereReports/DailyReport.h"
#include "QuillmereReports/ReportEncoder.h"
#include "QuillmereReports/ReportText.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

// A day report's readings are written straight to text; the text is the
// one its JSON tree gives, for every form a reading's figures can take.
TEST(ReportText, ADayReportIsWrittenAsItsTree)
{
    DailyReport report;
    report.summary.date = QStringLiteral("2024-03-04");
    // Each level carries the same text time and charge 55. Only the timestamp, mode text, dark
    // flag and the optional power, thermal and temperature figures vary.
    const auto level = [](std::int64_t ts, const char* mode, bool dark, std::optional<std::int64_t> systemMw,
                          std::optional<std::int64_t> thermal, std::optional<double> temperature) {
        return DailyReport::Level {ts, QStringLiteral("2024-03-04T10:00:00+01:00"), 55, QString::fromUtf8(mode),
                                   dark, systemMw, thermal, temperature};
    };
    // The levels cover both ends of int64, quotes, a backslash, a newline and a control byte in
    // the mode, an empty mode, non-ASCII bytes, negative zero, 1e-7, 1e21, and 36.599999999999994,
    // one double step below 36.6.
    report.levels = {
        level(1709542800, "On battery", false, std::nullopt, std::nullopt, std::nullopt),
        level(1709542860, "Plugged in \u00b7 Not charging", true, 8123, 2, 31.25),
        level(-5, "Charging", false, -1, 0, 30.0),
        level(std::numeric_limits<std::int64_t>::min(), "a \"quoted\\ mode\n\x7f", false, 0, 4, -0.0),
        level(std::numeric_limits<std::int64_t>::max(), "Fully charged", true, 1, std::nullopt, 1e-7),
        level(0, "", false, std::nullopt, 3, 1e21),
        level(1, "\xf0\x9f\x94\x8b", false, std::nullopt, std::nullopt, 36.599999999999994),
    };
    report.apps = {{QStringLiteral("Editor"), 12.5, 40, 3.25, 18.5, 100, 90}};
    report.wakes = {{1709542800, QStringLiteral("RTC")}, {1709542900, std::nullopt}};
    report.sessions = {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("On battery"), QStringLiteral("1h"), 3600, -5}};
    report.notableSessions = report.sessions;
    report.away = {AwayPeriod {}};
    const ReportEncoder encoder;
    // Direct writing must give the same bytes as going through nlohmann::json, first with levels
    // and then with none.
    EXPECT_EQ(encoder.encode(report), encoder.encode(nlohmann::json(report)));
    report.levels.clear();
    EXPECT_EQ(encoder.encode(report), encoder.encode(nlohmann::json(report)));

    // A NaN or infinite temperature makes encoding throw ReportEncodingError.
    for (const double notFinite : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        report.levels = {level(0, "On battery", false, std::nullopt, std::nullopt, notFinite)};
        EXPECT_THROW(encoder.encode(report), ReportEncodingError);
    }
}

TEST(ReportText, ModeNames)
{
    EXPECT_EQ(dashboardName(PowerMode::onBattery), QStringLiteral("On battery"));
    EXPECT_EQ(dashboardName(PowerMode::charging), QStringLiteral("Charging"));
    EXPECT_EQ(dashboardName(PowerMode::fullyCharged), QStringLiteral("Fully charged"));
    // Compared as UTF-8 bytes, since the name holds a non-ASCII separator.
    EXPECT_EQ(dashboardName(PowerMode::notCharging).toUtf8(), QByteArray("Plugged in \xC2\xB7 Not charging"));
}

TEST(ReportText, DurationText)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case { const char* name; double seconds; const char* text; };
    // Under an hour the text is minutes and zero-padded seconds; from an hour on it is hours and
    // zero-padded minutes, with no days. Fractions are cut off, and negative or NaN input gives 0m
    // 00s. Infinity and 1e30 stop at the int64 maximum, 9223372036854775807 s, which is
    // 2562047788015215 h with 1807 s left, shown as 30m.
    const Case cases[] = {
        {"nothing", 0, "0m 00s"},
        {"fraction cut off", 59.9, "0m 59s"},
        {"minutes", 247, "4m 07s"},
        {"just under an hour", 3599, "59m 59s"},
        {"an hour", 3600, "1h 00m"},
        {"hours", 7500, "2h 05m"},
        {"over a day", 90061, "25h 01m"},
        {"negative", -5, "0m 00s"},
        {"negative fraction", -0.5, "0m 00s"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "0m 00s"},
        {"minus infinity", -infinity, "0m 00s"},
        {"infinity", infinity, "2562047788015215h 30m"},
        {"beyond 64 bits", 1e30, "2562047788015215h 30m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(durationText(c.seconds), QString::fromLatin1(c.text));
    }
}

TEST(ReportText, RoundingBreaksTiesToEven)
{
    struct Case { double value; int decimals; double rounded; };
    // Ties go to the even digit: 0.125 to 0.12, 0.375 to 0.38, 2.5 to 2 and 3.5 to 4. Values off
    // the halfway mark, such as 1.149 and 1.1494, round to the nearest.
    const Case cases[] = {
        {0.125, 2, 0.12}, {0.375, 2, 0.38}, {0.25, 1, 0.2}, {0.75, 1, 0.8}, {-0.25, 1, -0.2},
        {2.5, 0, 2},      {3.5, 0, 4},      {1.149, 2, 1.15}, {1.1494, 2, 1.15}, {0.3, 2, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " to " << c.decimals);
        EXPECT_DOUBLE_EQ(roundedHalfEven(c.value, c.decimals), c.rounded);
    }
}

TEST(ReportEncoder, SortedCompactUnescapedAndFiniteOnly)
{
    const ReportEncoder encoder;
    const nlohmann::json record = {{"to_ts", 2}, {"from", "a/b"}, {"causes", {{"wifi", 2}, {"Other Cause", 1}}},
                                   {"drain_per_hour", 1.5}};
    // Keys come out sorted, in nested objects too, so "Other Cause" comes before "wifi". The
    // output has no spaces, and the slash in "a/b" is not escaped.
    EXPECT_EQ(encoder.encode(record),
              R"({"causes":{"Other Cause":1,"wifi":2},"drain_per_hour":1.5,"from":"a/b","to_ts":2})");

    // A non-finite number nested inside an array and then an object still makes the whole encode
    // throw.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const nlohmann::json nested = {{"list", {1.0, {{"x", bad}}}}};
        EXPECT_THROW(encoder.encode(nested), ReportEncodingError);
    }
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
