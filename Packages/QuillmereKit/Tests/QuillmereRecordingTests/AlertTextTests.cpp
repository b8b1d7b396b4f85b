/*
 * Checks the exact English and Arabic wording AlertText gives for each kind of alert. The checks
 * are table-driven: each TextCase names a language, gives a lambda that calls one AlertText method
 * on an AlertText built for that language, and holds the expected title, body and optional brief.
 * The parameterised test runs every row and compares all three fields, so a row that leaves brief
 * unset also asserts that the alert has none. A separate test sets a process-wide default locale
 * with its own digits and checks that the numbers in the texts stay as they are.
 */
#include "QuillmereRecording/AlertText.h"

#include "TestSupport/TestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

namespace quillmere {
namespace {
namespace QUILLMERE_UNIT_ID {
namespace {

// One row of the table; name becomes the gtest test name, so it must be unique and made only of
// letters, digits or underscores.
struct TextCase {
    const char* name;
    Language language;
    std::function<Alert(const AlertText&)> make;
    QString title;
    QString body;
    // Left unset by the health, cycle, condition and low rows, which therefore expect no brief;
    // every draw row expects a brief that drops the app mention and ends with the invitation
    // sentence.
    std::optional<QString> brief = std::nullopt;
};

// Takes watts and usual first, then the optional app, hours left and runner-up, and reorders them
// into HighDraw's aggregate order; the two orders must be kept in step by hand.
HighDraw draw(double watts, std::optional<double> usual, std::optional<QString> app = std::nullopt,
              std::optional<double> hoursLeft = std::nullopt, std::optional<QString> runnerUp = std::nullopt)
{
    // HighDraw's aggregate order is watts, app, runner-up, hours left, usual; the locale test
    // below builds HighDraw directly in this order.
    return HighDraw {watts, std::move(app), std::move(runnerUp), hoursLeft, usual};
}

// Shared by every draw row of each language; the invitation is the sentence each draw brief ends
// with.
const QString englishDrawTitle = QStringLiteral("Battery draining fast");
const QString arabicDrawTitle = QStringLiteral("البطارية تنفد بسرعة");
const QString englishInvitation = QStringLiteral("Open Quillmere to see why.");
const QString arabicInvitation = QStringLiteral("افتح Quillmere لتعرف السبب.");

std::vector<TextCase> textCases()
{
    // Cycle counts are written without digit grouping (12345, not 12,345), and a usual of 0 yields
    // the same plain-watts text as no usual at all.
    const Language en = Language::english;
    const Language ar = Language::arabic;
    // Worked numbers behind the draw rows: 24 W over a usual 16 W is 8/16 = 50% above, and 26 over
    // 20 is 30% above. 17.5 over 10 is 1.75× and reads as twice; 23 over 10 is 2.3× and reads
    // 2.5×; 31 over 10 is 3.1× and reads 3× with no decimal. For time left, 2.08 h is 124.8 min,
    // shown as 2h 5m, and 0.5 h is shown as 30 m. The low rows show that a level equal to the
    // threshold (20 against 20) is still worded as below it.
    return {
        {"HealthEnglish", en, [](const AlertText& t) { return t.health(87, 86); },
         QStringLiteral("Battery health changed"), QStringLiteral("It’s now 86%, from 87%.")},
        {"HealthArabic", ar, [](const AlertText& t) { return t.health(87, 86); },
         QStringLiteral("تغيّرت صحة البطارية"), QStringLiteral("أصبحت 86% بعد أن كانت 87%.")},
        {"CyclesEnglish", en, [](const AlertText& t) { return t.cycles(301, 302); },
         QStringLiteral("Battery cycle 302"), QStringLiteral("The battery finished another full cycle (301 → 302).")},
        {"CyclesArabic", ar, [](const AlertText& t) { return t.cycles(301, 302); },
         QStringLiteral("دورة شحن رقم 302"), QStringLiteral("أتمّت البطارية دورة شحن كاملة أخرى (من 301 إلى 302).")},
        {"CyclesHaveNoGrouping", en, [](const AlertText& t) { return t.cycles(12345, 12346); },
         QStringLiteral("Battery cycle 12346"),
         QStringLiteral("The battery finished another full cycle (12345 → 12346).")},
        {"ConditionEnglish", en,
         [](const AlertText& t) { return t.condition(QStringLiteral("Normal"), QStringLiteral("Service Recommended")); },
         QStringLiteral("Battery condition changed"),
         QStringLiteral("macOS now says “Service Recommended” (was “Normal”).")},
        {"ConditionArabic", ar,
         [](const AlertText& t) { return t.condition(QStringLiteral("Normal"), QStringLiteral("Service Recommended")); },
         QStringLiteral("تغيّرت حالة البطارية"), QStringLiteral("يقول macOS الآن «Service Recommended» (وكان «Normal»).")},
        {"LowEnglish", en, [](const AlertText& t) { return t.low(20, 20); }, QStringLiteral("Battery low"),
         QStringLiteral("20% left, below your 20% alert.")},
        {"LowArabic", ar, [](const AlertText& t) { return t.low(9, 10); },
         QStringLiteral("البطارية قاربت على النفاد"),
         QStringLiteral("بقي 9%، وهو أقل من حد التنبيه الذي ضبطته 10%.")},

        // The worked example: 24 W against a usual 16 W, mostly Safari, 2.08 h left.
        {"DrawExampleEnglish", en,
         [](const AlertText& t) { return t.highDraw(draw(24, 16, QStringLiteral("Safari"), 2.08)); },
         englishDrawTitle,
         QStringLiteral("50% above your usual power for 5 minutes, mostly Safari. About 2h 5m left at this pace."),
         QStringLiteral("50% above your usual power for 5 minutes. About 2h 5m left at this pace. Open Quillmere to "
                        "see why.")},
        {"DrawExampleArabic", ar,
         [](const AlertText& t) { return t.highDraw(draw(24, 16, QStringLiteral("Safari"), 2.08)); },
         arabicDrawTitle,
         QStringLiteral("استهلاك أعلى من المعتاد بنسبة 50% منذ 5 دقائق، أغلبه من Safari. يتبقى نحو 2 س 5 د بهذا المعدل."),
         QStringLiteral("استهلاك أعلى من المعتاد بنسبة 50% منذ 5 دقائق. يتبقى نحو 2 س 5 د بهذا المعدل. ")
             + arabicInvitation},
        {"DrawAtTheUsualLimit", en, [](const AlertText& t) { return t.highDraw(draw(26, 20)); }, englishDrawTitle,
         QStringLiteral("30% above your usual power for 5 minutes."),
         QStringLiteral("30% above your usual power for 5 minutes. ") + englishInvitation},
        {"DrawJustBelowTwiceRoundsToTwice", en, [](const AlertText& t) { return t.highDraw(draw(17.5, 10)); },
         englishDrawTitle, QStringLiteral("Twice your usual power for 5 minutes."),
         QStringLiteral("Twice your usual power for 5 minutes. ") + englishInvitation},
        {"DrawTwiceArabic", ar, [](const AlertText& t) { return t.highDraw(draw(20, 10)); }, arabicDrawTitle,
         QStringLiteral("ضعف استهلاكك المعتاد منذ 5 دقائق."),
         QStringLiteral("ضعف استهلاكك المعتاد منذ 5 دقائق. ") + arabicInvitation},
        {"DrawTimesToTheHalf", en, [](const AlertText& t) { return t.highDraw(draw(23, 10)); }, englishDrawTitle,
         QStringLiteral("2.5× your usual power for 5 minutes."),
         QStringLiteral("2.5× your usual power for 5 minutes. ") + englishInvitation},
        {"DrawWholeTimes", en, [](const AlertText& t) { return t.highDraw(draw(31, 10)); }, englishDrawTitle,
         QStringLiteral("3× your usual power for 5 minutes."),
         QStringLiteral("3× your usual power for 5 minutes. ") + englishInvitation},
        {"DrawTimesArabic", ar, [](const AlertText& t) { return t.highDraw(draw(23, 10)); }, arabicDrawTitle,
         QStringLiteral("2.5 أضعاف استهلاكك المعتاد منذ 5 دقائق."),
         QStringLiteral("2.5 أضعاف استهلاكك المعتاد منذ 5 دقائق. ") + arabicInvitation},
        {"DrawWithoutUsual", en, [](const AlertText& t) { return t.highDraw(draw(17.6, std::nullopt)); },
         englishDrawTitle, QStringLiteral("18 W for 5 minutes."),
         QStringLiteral("18 W for 5 minutes. ") + englishInvitation},
        // Whole watts as "%.0f" writes them: an exact half goes to the even neighbour.
        {"DrawWattsHalfToEven", en, [](const AlertText& t) { return t.highDraw(draw(24.5, 0)); }, englishDrawTitle,
         QStringLiteral("24 W for 5 minutes."), QStringLiteral("24 W for 5 minutes. ") + englishInvitation},
        {"DrawWithoutUsualArabic", ar,
         [](const AlertText& t) { return t.highDraw(draw(30, std::nullopt, QStringLiteral("Xcode"), 0.5)); },
         arabicDrawTitle, QStringLiteral("30 واط منذ 5 دقائق، أغلبه من Xcode. يتبقى نحو 30 د بهذا المعدل."),
         QStringLiteral("30 واط منذ 5 دقائق. يتبقى نحو 30 د بهذا المعدل. ") + arabicInvitation},
        {"DrawNamedProcessWithRunnerUp", en,
         [](const AlertText& t) {
             // With the named system process as the top app and a runner-up given, the expected
             // body puts the runner-up first and the process under a readable label; the brief
             // drops both.
             return t.highDraw(draw(20, std::nullopt, QStringLiteral("WindowServer"), std::nullopt,
                                    QStringLiteral("Safari")));
         },
         englishDrawTitle, QStringLiteral("20 W for 5 minutes, mostly Safari and Screen drawing (macOS)."),
         QStringLiteral("20 W for 5 minutes. ") + englishInvitation},
        {"DrawNamedProcessAlone", en,
         [](const AlertText& t) { return t.highDraw(draw(20, std::nullopt, QStringLiteral("WindowServer"))); },
         englishDrawTitle, QStringLiteral("20 W for 5 minutes, mostly Screen drawing (macOS)."),
         QStringLiteral("20 W for 5 minutes. ") + englishInvitation},
        {"DrawNamedProcessArabic", ar,
         [](const AlertText& t) {
             // Same inputs in Arabic, and the expected body keeps the same runner-up-first order.
             return t.highDraw(draw(20, std::nullopt, QStringLiteral("WindowServer"), std::nullopt,
                                    QStringLiteral("Safari")));
         },
         arabicDrawTitle, QStringLiteral("20 واط منذ 5 دقائق، أغلبه من Safari ورسم الشاشة (macOS)."),
         QStringLiteral("20 واط منذ 5 دقائق. ") + arabicInvitation},
        // 59.6 minutes rounds to a whole hour, written with its minutes.
        {"DrawHourWithNoMinutes", en,
         [](const AlertText& t) { return t.highDraw(draw(20, std::nullopt, std::nullopt, 59.6 / 60)); },
         englishDrawTitle, QStringLiteral("20 W for 5 minutes. About 1h 0m left at this pace."),
         QStringLiteral("20 W for 5 minutes. About 1h 0m left at this pace. ") + englishInvitation},
    };
}

// Empty fixture; the cases reach the test only through GetParam.
class AlertTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(AlertTextTest, WordsTheAlert)
{
    const TextCase& c = GetParam();
    // A fresh AlertText per row, built only from the row's language, so no row depends on another.
    const Alert alert = c.make(AlertText {c.language});
    EXPECT_EQ(alert.title, c.title);
    EXPECT_EQ(alert.body, c.body);
    // Compares two optionals: a nullopt in the row requires the alert's brief to be nullopt too.
    EXPECT_EQ(alert.brief, c.brief);
}

// The empty first argument gives the suite no prefix; the lambda turns each row's name into the
// test name.
INSTANTIATE_TEST_SUITE_P(, AlertTextTest, ::testing::ValuesIn(textCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A locale with its own digits and decimal mark changes nothing in the texts.
TEST(AlertTextLocale, NumbersIgnoreTheProcessLocale)
{
    // A default-constructed QLocale captures the current default, so it can be put back
    // afterwards.
    const QLocale before;
    // Egyptian Arabic uses Arabic-Indic digits and its own decimal mark, so any number formatted
    // through the default locale would not match the ASCII digits expected below.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    // 23 W over a usual 10 W is written 2.5×, and 1.5 h left becomes 1 h 30 min.
    const Alert draw = AlertText {Language::arabic}.highDraw(HighDraw {23, std::nullopt, std::nullopt, 1.5, 10});
    const Alert low = AlertText {Language::arabic}.low(12, 15);
    // Restored right after the alerts are built and before any check, so later tests in the
    // process see the old default.
    QLocale::setDefault(before);

    EXPECT_EQ(draw.body, QStringLiteral("2.5 أضعاف استهلاكك المعتاد منذ 5 دقائق. يتبقى نحو 1 س 30 د بهذا المعدل."));
    EXPECT_EQ(low.body, QStringLiteral("بقي 12%، وهو أقل من حد التنبيه الذي ضبطته 15%."));
}

} // namespace
} // namespace QUILLMERE_UNIT_ID
} // namespace
} // namespace quillmere
