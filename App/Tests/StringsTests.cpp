/*
 * Checks the Strings table and its formatters in English and Arabic: lookup by key, that the table
 * is complete and consistent, placeholder filling, watts, durations, the choice of locale, dates,
 * and how the value looks from QML. Every test reads the same two instances built once below, only
 * through const calls, so the order the tests run in does not matter. The two helpers serve the
 * table checks and the formatter checks: one lists a text's placeholders in order, the other
 * compares one formatter's output in both languages.
 */
#include "Strings.h"

#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Shared by every test in this file; nothing here changes them, so one test cannot affect another.
const Strings english(Language::english);
const Strings arabic(Language::arabic);

// The placeholders of a text in order; what the caller fills must match in both languages.
QStringList placeholders(const QString& text)
{
    // Matches "%%", "%@", "%d" and "%.Nf" with one digit N, nothing else. For example, "Limit
    // %d%%" yields ["%d", "%%"]. It is static, so it is compiled once for all calls.
    static const QRegularExpression placeholder(QStringLiteral("%(?:%|@|d|\\.\\df)"));
    QStringList found;
    // globalMatch walks left to right, so the list keeps the order of the text, and two texts that
    // swap placeholders compare unequal.
    for (auto matches = placeholder.globalMatch(text); matches.hasNext();)
        found.append(matches.next().captured());
    return found;
}

// What one formatter gives in English and in Arabic.
void expectInBoth(const std::function<QString(const Strings&)>& shown, const char16_t* inEnglish,
                  const char16_t* inArabic)
{
    // The same callable is run once per language, so each case names its expected text for both in
    // one place.
    EXPECT_EQ(shown(english), QString::fromUtf16(inEnglish));
    EXPECT_EQ(shown(arabic), QString::fromUtf16(inArabic));
}

} // namespace

TEST(Strings, LookupPicksTheLanguageAndReturnsUnknownKeysUnchanged)
{
    // Each key comes as UTF-8 and each expected text as UTF-16, so Arabic literals need no
    // escaping.
    struct Case { const char* key; const char16_t* english; const char16_t* arabic; };
    const Case cases[] = {
        {"On hold", u"Not charging", u"الشحن متوقف"},
        {"quit", u"Quit", u"إنهاء"},
        {"noBattery.title", u"Quillmere is for MacBooks", u"Quillmere للماك بوك فقط"},
        {"delayed", u"Reading delayed", u"القراءة متأخرة"},
        {"Plugged in · Not charging", u"Plugged in · Not charging", u"موصّل · الشحن متوقف"},
        {"Service Recommended", u"Service Recommended", u"يُنصح بالصيانة"},
        // Labels without a row, and keys that differ only in case or spaces, come back as they are.
        {"Check Battery", u"Check Battery", u"Check Battery"},
        {"charging", u"charging", u"charging"},
        {" quit", u" quit", u" quit"},
        {"", u"", u""},
    };
    // A key with no row comes back unchanged in both languages; matching is exact, so " quit" with
    // a leading space misses "quit", and the empty key yields an empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(english(QString::fromUtf8(c.key)), QString::fromUtf16(c.english));
        EXPECT_EQ(arabic(QString::fromUtf8(c.key)), QString::fromUtf16(c.arabic));
    }
}

TEST(Strings, EveryKeyOnceWithBothTextsAndTheSamePlaceholders)
{
    const QStringList keys = Strings::keys();
    // Pins the size of the table, so adding or removing a row means updating this number.
    EXPECT_EQ(keys.size(), 209);
    // A set drops repeats, so the sizes differ only when some key appears twice.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << "a key is listed twice";
    // The keys other windows look up, a sample from each group of the table.
    for (const char* key : {"title", "welcome.f.perf.body", "welcome.history.legacy", "diagnostics.help",
                            "noBattery.body", "delayed.why", "At charge limit", "battery.cyclesOf", "apps.unit",
                            "s.updates.last", "feedback.sent.noemail", "sidebar.title", "section.performance",
                            "icon.pearl", "s.night.note", "s.look.note", "s.login.approval", "agent.off",
                            "adapter.split", "Finishing charge", "welcome.widget.where", "feedback.unconfigured",
                            "menu.file", "menu.view", "menu.help", "sidebar.hide", "sidebar.show"}) {
        EXPECT_TRUE(keys.contains(QString::fromUtf8(key))) << key;
    }
    // The Arabic block U+0600 to U+06FF. An English text must hold none of it, and an Arabic one
    // at least one letter of it.
    const QRegularExpression arabicLetter(QStringLiteral("[\u0600-\u06FF]"));
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        const QString en = english(key);
        const QString ar = arabic(key);
        EXPECT_FALSE(en.isEmpty());
        EXPECT_FALSE(ar.isEmpty());
        EXPECT_FALSE(en.contains(QLatin1Char('\n')) || ar.contains(QLatin1Char('\n')));
        EXPECT_FALSE(en.contains(arabicLetter));
        // "title" is the only key whose Arabic text may be free of Arabic letters.
        if (key != QLatin1String("title")) {
            EXPECT_TRUE(ar.contains(arabicLetter)) << "no Arabic text: " << ar.toStdString();
        }
        // The two texts shown as they are hold a bare percent sign; every other text is a format.
        if (key == QLatin1String("feedback.placeholder") || key == QLatin1String("s.limit.note"))
            continue;
        // Both languages must hold the same placeholders in the same order, so one argument list
        // fills either text.
        EXPECT_EQ(placeholders(ar), placeholders(en));
        // Counts the percent signs in the English text against those inside its placeholders.
        // "Limit %d%%" has three of each; a stray "80%" would add one and fail. This checks the
        // English text only.
        EXPECT_EQ(en.count(QLatin1Char('%')), placeholders(en).join(QString()).count(QLatin1Char('%')));
    }
}

// Arguments fill placeholders in order, and Arabic output keeps Latin digits. In the expected
// text, 12.345 shows as "12.3", so that placeholder gives one decimal.
TEST(Strings, FormatFillsPlaceholdersWithLatinDigits)
{
    struct Case { const char* key; QVariantList arguments; const char16_t* english; const char16_t* arabic; };
    const Case cases[] = {
        {"perHour", {12.345}, u"12.3% / h", u"12.3% في الساعة"},
        {"held", {80}, u"Not charging at 80%", u"لا يشحن عند 80%"},
        {"limit", {-5}, u"Limit -5%", u"الحد -5%"},
        {"battery.cyclesOf", {312, QStringLiteral("1,000")}, u"312 of 1,000", u"312 من 1,000"},
        {"lastSleep", {QStringLiteral("7h 5m"), QStringLiteral("−3%"), 4}, u"Last sleep: 7h 5m, −3%, 4 wakes",
         u"آخر نوم: 7h 5m، −3%، 4 استيقاظ"},
        // Too few arguments: the unfilled placeholder stays, the others keep their places.
        {"adapter.split", {QStringLiteral("9.0 W")}, u"Mac 9.0 W · Battery %@", u"الماك 9.0 W · البطارية %@"},
        // A label without a row is not a format; its percent signs stay.
        {"100% %d", {1}, u"100% 1", u"100% 1"},
    };
    // Each case builds its own lambda over the key and arguments, then checks both languages.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        expectInBoth([&c](const Strings& text) { return text.format(QString::fromUtf8(c.key), c.arguments); },
                     c.english, c.arabic);
    }
}

// Watts show one decimal and the unit: 0.05 gives 0.1 and 140.96 gives 141.0, while -7.25 is
// expected as -7.2, not -7.3.
TEST(Strings, Watts)
{
    struct Case { double value; const char16_t* english; const char16_t* arabic; };
    const Case cases[] = {
        {12.345, u"12.3 W", u"12.3 واط"},
        {0, u"0.0 W", u"0.0 واط"},
        {0.05, u"0.1 W", u"0.1 واط"},
        {140.96, u"141.0 W", u"141.0 واط"},
        {-7.25, u"-7.2 W", u"-7.2 واط"},
    };
    // A process locale with a decimal comma must not reach the figures.
    const QLocale before;
    // German uses a decimal comma. The expected figures use a point, so this proves the formatter
    // does not read the process default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        expectInBoth([&c](const Strings& text) { return text.watts(c.value); }, c.english, c.arabic);
    }
    // Restores the process default for the tests after this one. EXPECT does not leave the test
    // early, so this line is always reached.
    QLocale::setDefault(before);
}

// The seconds are rounded to a whole second, halves up, and then cut down to whole minutes. So
// 59.5 becomes 60, which is 1m; 119.4 becomes 119, also 1m; 3599.5 becomes 3600, which is 1h 0m.
// Hours never roll into days (360000 gives 100h), and anything below zero shows as 0m.
TEST(Strings, DurationRoundsHalvesAwayTruncatesMinutesAndStopsAtZero)
{
    struct Case { double seconds; const char16_t* english; const char16_t* arabic; };
    const Case cases[] = {
        {59, u"0m", u"0 د"},
        {59.5, u"1m", u"1 د"},
        {119.4, u"1m", u"1 د"},
        {3599.4, u"59m", u"59 د"},
        {3599.5, u"1h 0m", u"1 س 0 د"},
        {3599.6, u"1h 0m", u"1 س 0 د"},
        {5400, u"1h 30m", u"1 س 30 د"},
        {7500, u"2h 5m", u"2 س 5 د"},
        {360000, u"100h 0m", u"100 س 0 د"},
        {-30, u"0m", u"0 د"},
        {-0.4, u"0m", u"0 د"},
        {-3600, u"0m", u"0 د"},
        {0, u"0m", u"0 د"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        expectInBoth([&c](const Strings& text) { return text.duration(c.seconds); }, c.english, c.arabic);
    }
}

// English follows the user's locale only when that locale is English, and is British otherwise.
// Arabic is always Egyptian, whatever the user has, and a Saudi Arabic user who picks English
// still gets en_GB.
TEST(Strings, LocaleIsEgyptianArabicOrTheUsersEnglishElseBritish)
{
    struct Case { const char* name; QLocale user; Language language; const char* expected; };
    const Case cases[] = {
        {"French user, English", QLocale(QLocale::French, QLocale::France), Language::english, "en_GB"},
        {"US user, English", QLocale(QLocale::English, QLocale::UnitedStates), Language::english, "en_US"},
        {"Australian user, English", QLocale(QLocale::English, QLocale::Australia), Language::english, "en_AU"},
        {"C locale, English", QLocale::c(), Language::english, "en_GB"},
        {"US user, Arabic", QLocale(QLocale::English, QLocale::UnitedStates), Language::arabic, "ar_EG"},
        {"Saudi user, English", QLocale(QLocale::Arabic, QLocale::SaudiArabia), Language::english, "en_GB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Strings::locale(c.language, c.user).name(), QString::fromLatin1(c.expected));
    }
}

TEST(Strings, DatesUseTheLanguageWithLatinDigitsInTheGivenZone)
{
    // 2024-06-15 14:05:09 in Cairo (UTC+3 in summer).
    const double when = 1718449509;
    // This needs the system time-zone database. ASSERT ends the test at once if Cairo is missing,
    // instead of failing every later check.
    const QTimeZone cairo("Africa/Cairo");
    ASSERT_TRUE(cairo.isValid());
    using D = Strings::DateStyle;
    using T = Strings::TimeStyle;
    // Arabic-Indic and Extended Arabic-Indic digits; no combination of styles may produce them.
    const QRegularExpression easternDigits(QStringLiteral("[\u0660-\u0669\u06F0-\u06F9]"));

    // Walks all 20 combinations of date style and time style in each language.
    for (const Strings& text : {english, arabic}) {
        SCOPED_TRACE(rawWord(text.language).toStdString());
        for (const D dateStyle : {D::omitted, D::numeric, D::abbreviated, D::longForm, D::complete}) {
            for (const T timeStyle : {T::omitted, T::shortened, T::standard, T::complete}) {
                const QString shown = text.date(when, dateStyle, timeStyle, cairo);
                SCOPED_TRACE(shown.toStdString());
                EXPECT_FALSE(shown.contains(easternDigits));
                // The result is empty only when both parts are omitted.
                EXPECT_EQ(shown.isEmpty(), dateStyle == D::omitted && timeStyle == T::omitted);
                // The year appears exactly when a date part is shown.
                EXPECT_EQ(shown.contains(QLatin1String("2024")), dateStyle != D::omitted);
                // The seconds ":09" appear only in the standard and complete time styles; the
                // shortened style stops at minutes.
                EXPECT_EQ(shown.contains(QLatin1String(":09")), timeStyle == T::standard || timeStyle == T::complete);
            }
        }
    }

    // The user's locale may be anything; English dates follow it only when it is English.
    const QString englishTime = english.date(when, D::omitted, T::shortened, cairo);
    // English follows the user's locale, which may use a 24-hour or a 12-hour clock, so either
    // form is accepted.
    EXPECT_TRUE(englishTime == QLatin1String("14:05") || englishTime == QLatin1String("2:05 PM")) << englishTime.toStdString();
    // The same instant in UTC is 11:05, three hours behind Cairo, which shows that the zone
    // argument decides the clock time.
    EXPECT_TRUE(english.date(when, D::omitted, T::shortened, QTimeZone(QByteArrayLiteral("UTC")))
                    .startsWith(QLatin1String("11:05")));

    const QString arabicLong = arabic.date(when, D::longForm, T::omitted, cairo);
    // The long Arabic date names the month in Arabic and keeps the day "15" in Latin digits.
    EXPECT_TRUE(arabicLong.contains(QStringLiteral("يونيو"))) << arabicLong.toStdString();
    EXPECT_TRUE(arabicLong.contains(QLatin1String("15"))) << arabicLong.toStdString();
    const QString arabicWeekday = arabic.date(when, D::complete, T::omitted, cairo);
    // Only the complete style adds the weekday; the long form leaves it out, as the next check
    // shows.
    EXPECT_TRUE(arabicWeekday.contains(QStringLiteral("السبت"))) << arabicWeekday.toStdString();
    EXPECT_FALSE(arabicLong.contains(QStringLiteral("السبت")));
    // The Arabic short time reads "2:05…", a 12-hour clock with Latin digits.
    EXPECT_TRUE(arabic.date(when, D::omitted, T::shortened, cairo).startsWith(QLatin1String("2:05")))
        << arabic.date(when, D::omitted, T::shortened, cairo).toStdString();
}

TEST(Strings, ViewsReachTheTableThroughTheValue)
{
    // Converting a Strings to a script value needs an engine; it lives only for this test.
    QQmlEngine engine;
    const QJSValue value = engine.toScriptValue(arabic);
    const QJSValue lookup = value.property(QStringLiteral("lookup"));
    ASSERT_TRUE(lookup.isCallable());
    // callWithInstance binds the value as this, the way a view calls value.lookup(key).
    EXPECT_EQ(lookup.callWithInstance(value, {QStringLiteral("quit")}).toString(), QStringLiteral("إنهاء"));
    // The Arabic value reports rightToLeft as true, and the English one as false.
    EXPECT_TRUE(value.property(QStringLiteral("rightToLeft")).toBool());
    EXPECT_FALSE(engine.toScriptValue(english).property(QStringLiteral("rightToLeft")).toBool());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
