/*
 * Tests the overnight battery features. It covers ProcessNames, NumberText, the NightSummary
 * record and its JSON form, and the English and Arabic texts NightText builds from a summary. It
 * also covers NightAlert, which decides whether a finished night is reported and alerted. Samples
 * come from highNight and nightEnd in SampleNights.h and from normalNight here, and each test
 * copies a sample and changes a few fields. NightAlert takes a summary, Settings and the end of
 * the last reported night, and returns alert texts matching what NightText writes.
 */
#include "QuillmereCore/NightAlert.h"
#include "QuillmereCore/NightSummary.h"
#include "QuillmereCore/NightText.h"
#include "QuillmereCore/NumberText.h"
#include "QuillmereCore/ProcessNames.h"

#include "SampleNights.h"

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Json = nlohmann::ordered_json;

namespace {

// Shared formatters for both languages, built once and only read by the tests.
const NightText english(Language::english);
const NightText arabic(Language::arabic);

// The invisible marks around a drop inside Arabic text.
QString isolated(const QString& drop)
{
    // U+2066 and U+2069 are the Unicode left-to-right isolate and pop marks. They keep a drop such
    // as −6% in left-to-right order inside an Arabic line.
    return QStringLiteral("\u2066") + drop + QStringLiteral("\u2069");
}

using test::highNight;
using test::nightEnd;

NightSummary normalNight()
{
    // A normal night of 25500 s, shown as 7h 5m, ending at nightEnd with a 3% drop. It has no
    // dark-wake holder, so it is neither kept awake nor unusual.
    return {.verdict = "normal",
            .fromTs = nightEnd - 25500,
            .toTs = nightEnd,
            .seconds = 25500,
            .drain = 3,
            .drainPerHour = 0.42,
            .usualPerHour = 0.5,
            .darkWakes = 2};
}

} // namespace

TEST(ProcessNames, NamesKnownProcessesInBothLanguages)
{
    struct Case {
        const char* process;
        QString english;
        QString arabic;
        bool named;
    };
    // Known process names map to a plain name per language. Lookup uses exact case, so
    // windowserver and unknown names such as Safari come back unchanged, and isNamed is false for
    // them and for empty text.
    const Case cases[] = {
        {"WindowServer", "Screen drawing", "رسم الشاشة", true},
        {"backupd", "Time Machine", "Time Machine", true},
        {"mdworker_shared", "Spotlight indexing", "فهرسة Spotlight", true},
        {"airportd", "Wi-Fi", "الواي فاي", true},
        {"kernel_task", "macOS kernel", "نواة macOS", true},
        {"Safari", "Safari", "Safari", false},
        {"windowserver", "windowserver", "windowserver", false},
        {"", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.process);
        EXPECT_EQ(ProcessNames::plain(c.process, Language::english), c.english);
        EXPECT_EQ(ProcessNames::plain(c.process, Language::arabic), c.arabic);
        EXPECT_EQ(ProcessNames::isNamed(c.process), c.named);
    }
}

TEST(NumberText, WritesSignificantDigitsLikeTheCLocale)
{
    struct Case {
        double value;
        const char* text;
    };
    // significant behaves like printf %.2g. 1.25 and 12.5 are exact halves and round to even (1.2,
    // 12), while 1.35 is stored slightly above and rounds up to 1.4. Exponent form appears when
    // the exponent is below −4 or at least the digit count, so 99.5 rounds to 100, exponent 2, and
    // prints 1e+02.
    const Case cases[] = {
        {0.3, "0.3"},      {1.25, "1.2"},         {0.125, "0.12"},    {1.35, "1.4"},  {0.35, "0.35"},
        {2, "2"},          {12.5, "12"},          {9.96, "10"},       {99.5, "1e+02"}, {100, "1e+02"},
        {0.0001234, "0.00012"}, {0.00001234, "1.2e-05"}, {0, "0"},   {-0.5, "-0.5"}, {-1.25, "-1.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(NumberText::significant(c.value, 2), c.text);
    }
    EXPECT_EQ(NumberText::significant(3.14159, 4), "3.142");
}

TEST(NightSummary, WritesItsKeysInOrderAndLeavesAbsentOnesOut)
{
    // Keys are written in a fixed order, not alphabetically, and absent optional fields are left
    // out. Both samples must decode back to equal summaries.
    EXPECT_EQ(Json(highNight()).dump(),
              R"({"verdict":"high","seconds":28800,"drain":9,"cause":"wake_source","overnight":true,)"
              R"("from_ts":1785271200,"to_ts":1785300000,"drain_per_hour":1.125,"usual_per_hour":0.3,)"
              R"("dark_wakes":14,"cause_name":"bluetooth","cause_count":14,"dark_seconds":5400,"dark_drain":6,)"
              R"("dark_holder":"backupd"})");
    EXPECT_EQ(Json(normalNight()).dump(),
              R"({"verdict":"normal","seconds":25500,"drain":3,"overnight":true,"from_ts":1785274500,)"
              R"("to_ts":1785300000,"drain_per_hour":0.42,"usual_per_hour":0.5,"dark_wakes":2})");
    for (const NightSummary& summary : {highNight(), normalNight()})
        EXPECT_EQ(Json(summary).get<NightSummary>(), summary);
}

TEST(NightSummary, DecodesWithDefaultsAndRefusesWhatIsMissing)
{
    // Only verdict, from_ts, to_ts, seconds, usual_per_hour and dark_wakes are required. A missing
    // overnight decodes as true, a missing drain and a null cause as nullopt, and unknown keys are
    // ignored. An unmeasured night's line shows an em dash and on the charger.
    const Json sparse = Json::parse(
        R"({"verdict":"unmeasured","from_ts":10,"to_ts":20,"seconds":10,"usual_per_hour":0.4,"dark_wakes":0,
            "cause":null,"future_key":[1]})");
    const NightSummary summary = sparse.get<NightSummary>();
    EXPECT_TRUE(summary.overnight);
    EXPECT_EQ(summary.drain, std::nullopt);
    EXPECT_EQ(summary.cause, std::nullopt);
    EXPECT_EQ(english.line(summary, true), "Last night \u2014 \u00B7 on the charger");

    for (const char* key : {"verdict", "from_ts", "to_ts", "seconds", "usual_per_hour", "dark_wakes"}) {
        SCOPED_TRACE(key);
        Json missing = sparse;
        missing.erase(key);
        EXPECT_THROW(missing.get<NightSummary>(), DecodingError);
    }
    Json wrong = sparse;
    // A drain given as text is refused.
    wrong["drain"] = "4";
    EXPECT_THROW(wrong.get<NightSummary>(), DecodingError);
}

TEST(NightSummary, TellsKeptAwakeAndRecentNights)
{
    struct Kept {
        std::optional<std::int64_t> darkDrain;
        std::optional<QString> holder;
        bool keptAwake;
    };
    // keptAwake needs a dark drain of at least 5 and a named holder. 5 with a holder is kept
    // awake, 4 is not, and either value missing is not. For a normal verdict isUnusual equals
    // keptAwake, while a very_high verdict is unusual on its own.
    for (const Kept& c : {Kept{5, "backupd", true}, Kept{4, "backupd", false}, Kept{9, std::nullopt, false},
                          Kept{std::nullopt, "backupd", false}}) {
        NightSummary summary = normalNight();
        summary.darkDrain = c.darkDrain;
        summary.darkHolder = c.holder;
        EXPECT_EQ(summary.keptAwake(), c.keptAwake) << c.darkDrain.value_or(-1);
        EXPECT_EQ(summary.isUnusual(), c.keptAwake);
    }
    NightSummary veryHigh = normalNight();
    veryHigh.verdict = "very_high";
    EXPECT_TRUE(veryHigh.isUnusual());

    const double end = static_cast<double>(nightEnd);
    // isRecent accepts any time before the end and up to 71999 s after it. 72000 s is too late,
    // and an unmeasured night is never recent.
    EXPECT_TRUE(normalNight().isRecent(end + 71999));
    EXPECT_FALSE(normalNight().isRecent(end + 72000));
    EXPECT_TRUE(normalNight().isRecent(end - 500));
    NightSummary unmeasured = normalNight();
    unmeasured.verdict = "unmeasured";
    EXPECT_FALSE(unmeasured.isRecent(end + 10));
}

TEST(NightText, WritesDropsAndDurations)
{
    // drop writes a loss with the U+2212 minus sign, and a gain, given as a negative drop, with a
    // plus.
    EXPECT_EQ(NightText::drop(0), "0%");
    EXPECT_EQ(NightText::drop(12), "\u221212%");
    EXPECT_EQ(NightText::drop(-3), "+3%");
    struct Case {
        std::int64_t seconds;
        QString english;
        QString arabic;
    };
    // Durations drop the seconds. 5400 s is 1h 30m, 90061 s is 25h 1m with no days, and anything
    // under 60 s, negatives included, is 0m.
    const Case cases[] = {
        {3599, "59m", "59 د"},
        {3600, "1h 0m", "1 س 0 د"},
        {5400, "1h 30m", "1 س 30 د"},
        {25500, "7h 5m", "7 س 5 د"},
        {90061, "25h 1m", "25 س 1 د"},
        {59, "0m", "0 د"},
        {-20, "0m", "0 د"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(english.duration(c.seconds), c.english);
        EXPECT_EQ(arabic.duration(c.seconds), c.arabic);
    }
}

TEST(NightText, WritesTheLineInBothLanguages)
{
    NightSummary keptAwake = normalNight();
    keptAwake.darkDrain = 6;
    keptAwake.darkHolder = "backupd";
    NightSummary highOvernight = normalNight();
    highOvernight.verdict = "high";
    highOvernight.drain = 4;
    NightSummary longSleep = normalNight();
    longSleep.verdict = "unmeasured";
    longSleep.overnight = false;
    longSleep.drain = std::nullopt;
    NightSummary gained = normalNight();
    gained.verdict = "very_high";
    gained.drain = -2;

    struct Case {
        const char* name;
        NightSummary summary;
        bool details;
        QString english;
        QString arabic;
    };
    // Kept-awake wording wins over the verdict. With details the holder's plain name is used;
    // without them the line says Something. A night that is not overnight starts with Last long
    // sleep, an unmeasured one shows an em dash, and a gain prints as +2%. In Arabic each drop is
    // wrapped by isolated.
    const Case cases[] = {
        {"kept awake, with details", keptAwake, true, "Time Machine kept the Mac awake \u00B7 \u22126%",
         "Time Machine منع الماك من النوم \u00B7 " + isolated("\u22126%")},
        {"kept awake, without details", keptAwake, false, "Something kept the Mac awake \u00B7 \u22126%",
         "شيء منع الماك من النوم \u00B7 " + isolated("\u22126%")},
        {"high night", highOvernight, true, "Last night \u22124% \u00B7 above usual",
         "الليلة الماضية " + isolated("\u22124%") + " \u00B7 أعلى من المعتاد"},
        {"long sleep, unmeasured", longSleep, true, "Last long sleep \u2014 \u00B7 on the charger",
         "آخر نوم طويل \u2014 \u00B7 على الشاحن"},
        {"charge gained", gained, false, "Last night +2% \u00B7 high",
         "الليلة الماضية " + isolated("+2%") + " \u00B7 عالٍ"},
        {"normal", normalNight(), false, "Last night \u22123% \u00B7 normal",
         "الليلة الماضية " + isolated("\u22123%") + " \u00B7 طبيعي"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(english.line(c.summary, c.details), c.english);
        EXPECT_EQ(arabic.line(c.summary, c.details), c.arabic);
    }
}

TEST(NightText, NamesTheCause)
{
    struct Case {
        const char* name;
        std::optional<QString> cause;
        std::optional<QString> causeName;
        std::optional<std::int64_t> count;
        QString english;
        QString arabic;
    };
    // Only wake_source and wake_requester name a cause. A source named bluetooth gets its own
    // wording, and any other or missing source name falls back to the network wording, with a
    // missing count printed as 0. A requester goes through the plain process names, and an unknown
    // one is used as it is. Without a name, as with unclear or no cause, the text says no single
    // cause stands out.
    const Case cases[] = {
        {"Bluetooth", "wake_source", "bluetooth", 14, "Likely Bluetooth: it woke the Mac 14 times.",
         "السبب غالباً البلوتوث: أيقظ الماك 14 مرة."},
        {"network", "wake_source", "network", 1, "Likely the network: it woke the Mac 1 times.",
         "السبب غالباً الشبكة: أيقظت الماك 1 مرة."},
        {"other source", "wake_source", "usb", 3, "Likely the network: it woke the Mac 3 times.",
         "السبب غالباً الشبكة: أيقظت الماك 3 مرة."},
        {"unnamed source, no count", "wake_source", std::nullopt, std::nullopt,
         "Likely the network: it woke the Mac 0 times.", "السبب غالباً الشبكة: أيقظت الماك 0 مرة."},
        {"requester", "wake_requester", "softwareupdated", 4, "macOS updates asked to wake the Mac 4 times.",
         "تحديثات macOS طلب إيقاظ الماك 4 مرة."},
        {"unknown requester", "wake_requester", "Zoom", 2, "Zoom asked to wake the Mac 2 times.",
         "Zoom طلب إيقاظ الماك 2 مرة."},
        {"requester without a name", "wake_requester", std::nullopt, 2, "No single cause stands out.",
         "لا يوجد سبب واحد واضح."},
        {"unclear", "unclear", "bluetooth", 2, "No single cause stands out.", "لا يوجد سبب واحد واضح."},
        {"none", std::nullopt, std::nullopt, std::nullopt, "No single cause stands out.",
         "لا يوجد سبب واحد واضح."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NightSummary summary = highNight();
        summary.cause = c.cause;
        summary.causeName = c.causeName;
        summary.causeCount = c.count;
        EXPECT_EQ(english.cause(summary), c.english);
        EXPECT_EQ(arabic.cause(summary), c.arabic);
    }
}

TEST(NightText, WritesTheAlertsShortFormAndBody)
{
    NightSummary keptOnly = highNight();
    keptOnly.verdict = "normal";
    keptOnly.drain = std::nullopt;
    NightSummary keptWithoutLength = keptOnly;
    keptWithoutLength.darkSeconds = std::nullopt;
    NightSummary nothing = normalNight();
    nothing.verdict = "unmeasured";
    nothing.drain = std::nullopt;

    struct Case {
        const char* name;
        NightSummary summary;
        QString briefEnglish;
        QString bodyEnglish;
        QString briefArabic;
        QString bodyArabic;
    };
    // brief is the short form without names or rates. body adds the usual hourly rate, the likely
    // cause, and the holder's plain name with how long it kept the Mac awake. When the dark length
    // is unknown or nothing was measured, body is empty. For an unmeasured night, brief falls back
    // to the line text.
    const Case cases[] = {
        {"normal night", normalNight(), "The battery lost 3% in 7h 5m, which is normal.",
         "The battery lost 3% in 7h 5m, which is normal.", "نزلت البطارية 3% خلال 7 س 5 د، وهذا طبيعي.",
         "نزلت البطارية 3% خلال 7 س 5 د، وهذا طبيعي."},
        {"high night, kept awake", highNight(),
         "The battery lost 9% in 8h 0m, more than usual. "
         "Something kept the Mac awake with the screen off, costing 6%.",
         "The battery lost 9% in 8h 0m, more than usual (about 0.3 an hour). "
         "Likely Bluetooth: it woke the Mac 14 times. "
         "Time Machine kept the Mac awake for 1h 30m with the screen off, costing 6%.",
         "نزلت البطارية 9% خلال 8 س 0 د، أكثر من المعتاد. شيء منع الماك من النوم والشاشة مطفأة، وكلّف 6%.",
         "نزلت البطارية 9% خلال 8 س 0 د، أكثر من المعتاد (حوالي 0.3 في الساعة). "
         "السبب غالباً البلوتوث: أيقظ الماك 14 مرة. "
         "Time Machine منع الماك من النوم 1 س 30 د والشاشة مطفأة، وكلّف 6%."},
        {"kept awake only", keptOnly, "Something kept the Mac awake with the screen off, costing 6%.",
         "Time Machine kept the Mac awake for 1h 30m with the screen off, costing 6%.",
         "شيء منع الماك من النوم والشاشة مطفأة، وكلّف 6%.",
         "Time Machine منع الماك من النوم 1 س 30 د والشاشة مطفأة، وكلّف 6%."},
        {"kept awake, length unknown", keptWithoutLength,
         "Something kept the Mac awake with the screen off, costing 6%.", "",
         "شيء منع الماك من النوم والشاشة مطفأة، وكلّف 6%.", ""},
        {"nothing measured", nothing, "Last night \u2014 \u00B7 on the charger", "",
         "الليلة الماضية \u2014 \u00B7 على الشاحن", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(english.brief(c.summary), c.briefEnglish);
        EXPECT_EQ(english.body(c.summary), c.bodyEnglish);
        EXPECT_EQ(arabic.brief(c.summary), c.briefArabic);
        EXPECT_EQ(arabic.body(c.summary), c.bodyArabic);
    }
    NightSummary unusualRate = highNight();
    // The usual rate uses two significant digits, so 1.25 becomes 1.2.
    unusualRate.usualPerHour = 1.25;
    EXPECT_TRUE(english.body(unusualRate).contains("(about 1.2 an hour)."));
}

TEST(NightAlert, DecidesOncePerFreshNight)
{
    Settings alertsOn(Language::english);
    Settings nightOff(Language::english);
    nightOff.nightAlert = false;
    Settings dailyOn(Language::english);
    dailyOn.nightAlertDaily = true;
    NightSummary keptNormal = normalNight();
    keptNormal.darkDrain = 5;
    keptNormal.darkHolder = "backupd";
    NightSummary unmeasured = normalNight();
    unmeasured.verdict = "unmeasured";
    NightSummary atEpoch = highNight();
    atEpoch.toTs = 0;

    const double end = static_cast<double>(nightEnd);
    enum Outcome { nothing, reportedOnly, alerted };
    struct Case {
        const char* name;
        std::optional<NightSummary> summary;
        const Settings& settings;
        std::optional<std::int64_t> lastReported;
        double now;
        Outcome outcome;
    };
    // reported is the night's end whenever a fresh summary is seen; alert is set only when the
    // settings allow it. A night is fresh when toTs is not 0, later than the last reported end,
    // not in the future and at most 10800 s old, so 10800.5 s is already too old. Unusual nights
    // follow nightAlert, normal ones need nightAlertDaily, and unmeasured ones are reported but
    // never alerted.
    const Case cases[] = {
        {"no summary", std::nullopt, alertsOn, std::nullopt, end, nothing},
        {"fresh high night", highNight(), alertsOn, std::nullopt, end + 3600, alerted},
        {"high night, switch off", highNight(), nightOff, std::nullopt, end + 3600, reportedOnly},
        {"already reported", highNight(), alertsOn, nightEnd, end + 3600, nothing},
        {"older than the last reported", highNight(), alertsOn, nightEnd + 1, end + 3600, nothing},
        {"newer than the last reported", highNight(), alertsOn, nightEnd - 86400, end + 3600, alerted},
        {"no end time", atEpoch, alertsOn, std::nullopt, 100, nothing},
        {"ended 10800 s ago", highNight(), alertsOn, std::nullopt, end + 10800, alerted},
        {"ended 10801 s ago", highNight(), alertsOn, std::nullopt, end + 10801, nothing},
        {"ended 10800.5 s ago", highNight(), alertsOn, std::nullopt, end + 10800.5, nothing},
        {"just ended", highNight(), alertsOn, std::nullopt, end, alerted},
        {"ends in the future", highNight(), alertsOn, std::nullopt, end - 1, nothing},
        {"normal night, daily off", normalNight(), alertsOn, std::nullopt, end + 60, reportedOnly},
        {"normal night, daily on", normalNight(), dailyOn, std::nullopt, end + 60, alerted},
        {"normal but kept awake follows the night switch", keptNormal, alertsOn, std::nullopt, end + 60, alerted},
        {"normal but kept awake, night switch off", keptNormal, nightOff, std::nullopt, end + 60, reportedOnly},
        {"unmeasured", unmeasured, dailyOn, std::nullopt, end + 60, reportedOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NightAlert::Decision decision = NightAlert::decide(c.summary, c.settings, c.lastReported, c.now);
        EXPECT_EQ(decision.alert.has_value(), c.outcome == alerted);
        // When nothing is decided, reported stays empty; otherwise it is the summary's toTs.
        EXPECT_EQ(decision.reported, c.outcome == nothing ? std::nullopt : std::optional(c.summary->toTs));
    }
}

TEST(NightAlert, WritesTheAlertInTheSettingsLanguage)
{
    // The alert is written in the settings' language. It carries three texts: a title, the long
    // body and the brief. With overnight false, the English title becomes Last long sleep.
    const NightSummary night = normalNight();
    Settings settings(Language::arabic);
    settings.nightAlertDaily = true;
    const NightAlert::Decision decision = NightAlert::decide(night, settings, std::nullopt, nightEnd + 60.0);
    const Alert expected{"الليلة الماضية", "نزلت البطارية 3% خلال 7 س 5 د، وهذا طبيعي.",
                         "نزلت البطارية 3% خلال 7 س 5 د، وهذا طبيعي."};
    EXPECT_EQ(decision, (NightAlert::Decision{expected, nightEnd}));

    NightSummary longSleep = highNight();
    longSleep.overnight = false;
    settings.language = Language::english;
    const auto englishAlert = NightAlert::decide(longSleep, settings, std::nullopt, nightEnd + 60.0).alert;
    ASSERT_TRUE(englishAlert);
    EXPECT_EQ(*englishAlert,
              (Alert{"Last long sleep",
                     "The battery lost 9% in 8h 0m, more than usual (about 0.3 an hour). "
                     "Likely Bluetooth: it woke the Mac 14 times. "
                     "Time Machine kept the Mac awake for 1h 30m with the screen off, costing 6%.",
                     "The battery lost 9% in 8h 0m, more than usual. "
                     "Something kept the Mac awake with the screen off, costing 6%."}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
