/*
 * Tests for the dashboard builder, which reads a battery history from a SQLite store and turns it
 * into an HTML page, a data script and one script per recorded day. Most tests write a short
 * history into a database in a temporary folder, make a builder over it with a page template, a
 * machine name and a time zone provider, and wait for build() to hand an Outcome to its callback.
 * An Outcome holds either the pages or a failure text. The tests cover placeholder filling, '<'
 * escaping, which days get scripts, failure and retry, and serial against threaded builds. The
 * last tests call scriptSafe, safeEvent, event, fill and macNameJson directly.
 */
#include "DashboardBuilder.h"
#include "DashboardWeeksHistory.h"

#include "QuillmereStorage/BatteryStore.h"

#include "TestSupport/HistoryRecords.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <set>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// Saturday 2024-10-26 to Monday 2024-10-28 in Berlin.
constexpr std::int64_t saturday = 1729893600; // 00:00 +02:00
constexpr std::int64_t sunday = 1729980000;   // 00:00 +02:00
constexpr std::int64_t monday = 1730070000;   // 00:00 +01:00
constexpr std::int64_t hour = 3600;
// Monday 09:30 local: monday is midnight at +01:00, plus 9 hours and 30 minutes.
constexpr std::int64_t now = monday + 9 * hour + 30 * 60;

const QTimeZone berlin("Europe/Berlin");

// Every event script is one of these prefixes, the detail JSON and eventEnd, and detailOf cuts the
// JSON out between them.
const QByteArray dataEventStart = QByteArrayLiteral("window.dispatchEvent(new CustomEvent('battery-data', {detail:");
const QByteArray dayEventStart = QByteArrayLiteral("window.dispatchEvent(new CustomEvent('battery-day', {detail:");
const QByteArray eventEnd = QByteArrayLiteral("}));\n");

using test::reading;
using test::session;

// A Saturday and a Sunday on battery and on the charger, and Monday's session
// still open, with apps whose names carry markup and a placeholder.
void writeHistory(BatteryStore& store)
{
    // Saturday 08:00 to 10:00 on battery, falling from 100 to 80, with a reading at each end;
    // Sunday's session is the same shape on the charger.
    store.saveSession(session(saturday + 8 * hour, saturday + 10 * hour, PowerMode::onBattery, 100, 80));
    store.saveReading(reading(saturday + 8 * hour, 100));
    store.saveReading(reading(saturday + 10 * hour, 80));
    store.saveSession(session(sunday + 10 * hour, sunday + 12 * hour, PowerMode::charging, 60, 90));
    store.saveReading(reading(sunday + 10 * hour, 60, PowerMode::charging));
    store.saveReading(reading(sunday + 12 * hour, 90, PowerMode::charging));

    // Monday's session opened at 07:00 and is left open: its last time and end charge match the
    // reading five minutes before now.
    SessionRecord open = SessionRecord::opening(monday + 7 * hour, PowerMode::onBattery, false, 80, std::nullopt);
    open.last = now - 300;
    open.endCharge = 72;
    store.saveSession(open);
    store.saveReading(reading(monday + 7 * hour, 80));
    store.saveReading(reading(now - 300, 72));
    AppSweep sweep;
    sweep.ts = monday + 9 * hour;
    // One app name opens with a closing script tag, to show '<' is escaped in every script. The
    // other equals the name placeholder, to show data text is never substituted.
    sweep.apps = {{QStringLiteral("</script><b>Editor"), 40, 30, 1}, {QStringLiteral("__MAC_NAME__"), 20, 10, 0}};
    store.saveSweep(sweep);
}

// Monday 09:30 on the charger, whose nickname is the quoted placeholder's text.
CurrentReading mondayReading()
{
    CurrentReading::Charger charger;
    charger.name = QStringLiteral("USB-C 67W");
    charger.signature = QStringLiteral("sig");
    // The nickname equals the placeholder, so the data JSON must carry it untouched even though
    // the template holds the same text.
    charger.nickname = QStringLiteral("__MAC_NAME__");
    CurrentReading current(now, CurrentReading::localTimeText(now, berlin), 94, 101, QStringLiteral("Normal"), 72,
                           true, false, true, charger, {41.5, 31.5, std::nullopt});
    current.systemMW = 12345;
    return current;
}

// The JSON inside an event script.
QByteArray detailOf(const QByteArray& script, const QByteArray& start)
{
    EXPECT_TRUE(script.startsWith(start)) << script.left(80).toStdString();
    EXPECT_TRUE(script.endsWith(eventEnd));
    // The slice is taken even when a check above fails, so a wrong prefix gives a wrong detail and
    // later checks report it.
    return script.mid(start.size(), script.size() - start.size() - eventEnd.size());
}

class DashboardBuilderTest : public ::testing::Test {
protected:
    QString database() const { return m_folder.filePath(QStringLiteral("Quillmere.sqlite")); }

    // Each test builds over the same file in its own temporary folder; the name can be set to test
    // quoting.
    std::unique_ptr<DashboardBuilder> builder(const QString& pageTemplate,
                                              const QString& macName = QStringLiteral("MacBook Pro"))
    {
        return std::make_unique<DashboardBuilder>(database(), pageTemplate,
                                                  DashboardBuilder::Machine {macName, saturday - 400 * 86400},
                                                  [] { return berlin; });
    }

    // build() is asynchronous and reports through its callback. This waits up to 30 seconds, and
    // with no result returns null pages and "no outcome", so the caller's ASSERT fails instead of
    // dereferencing nothing.
    static DashboardBuilder::Outcome build(DashboardBuilder& builder, const CurrentReading& current)
    {
        std::optional<DashboardBuilder::Outcome> outcome;
        builder.build(current, [&outcome](DashboardBuilder::Outcome result) { outcome = std::move(result); });
        EXPECT_TRUE(test::waitUntil([&outcome] { return outcome.has_value(); }, std::chrono::seconds(30)));
        return outcome.value_or(DashboardBuilder::Outcome {nullptr, QStringLiteral("no outcome")});
    }

    // Same database, a template that is only the data placeholder, and a chosen thread count, so
    // serial and threaded builders can be compared.
    std::unique_ptr<DashboardBuilder> builderOn(std::size_t threads)
    {
        return std::make_unique<DashboardBuilder>(database(), QStringLiteral("<p>__DATA_JSON__</p>"),
                                                  DashboardBuilder::Machine {QStringLiteral("Mac"), std::nullopt},
                                                  [] { return berlin; }, threads);
    }

    // The pages of a builder on one thread and of one on several, which
    // must be the same bytes.
    static void expectSamePages(const DashboardBuilder::Outcome& serial, const DashboardBuilder::Outcome& threaded)
    {
        ASSERT_TRUE(serial.pages) << serial.failure.toStdString();
        ASSERT_TRUE(threaded.pages) << threaded.failure.toStdString();
        // Byte equality: a threaded build may split the days over threads but must not change the
        // order or the content of any output.
        EXPECT_EQ(threaded.pages->html, serial.pages->html);
        EXPECT_EQ(threaded.pages->dataScript, serial.pages->dataScript);
        // Same number of days and each serial day present with the same script, so neither side
        // has extra or missing days.
        ASSERT_EQ(threaded.pages->days.size(), serial.pages->days.size());
        for (const auto& [day, script] : serial.pages->days) {
            SCOPED_TRACE(day.toStdString());
            ASSERT_TRUE(threaded.pages->days.count(day));
            EXPECT_EQ(threaded.pages->days.at(day), script);
        }
    }

    void writeFixture()
    {
        // The store is opened only to write and is closed at the end of this scope, before any
        // builder reads the file.
        const auto store = BatteryStore::open(database());
        writeHistory(*store);
    }

    // Removed with its database when the test ends, so no test sees another's history.
    QTemporaryDir m_folder;
};

} // namespace

// The template holds the data placeholder twice, the quoted name placeholder once and a bare name
// placeholder once. The machine name itself contains both placeholders.
TEST_F(DashboardBuilderTest, FillsEachPlaceholderOnceAndNeverTheInsertedText)
{
    writeFixture();
    const QString pageTemplate = QStringLiteral("<html><script id=\"data\" type=\"application/json\">__DATA_JSON__"
                                                "</script><script id=\"mac\" type=\"application/json\">"
                                                "\"__MAC_NAME__\"</script>__MAC_NAME__ __DATA_JSON__</html>");
    const auto made = builder(pageTemplate, QStringLiteral("Quinn's \"Book\" \\ /__DATA_JSON__ \"__MAC_NAME__\""));
    const DashboardBuilder::Outcome outcome = build(*made, mondayReading());
    ASSERT_TRUE(outcome.pages) << outcome.failure.toStdString();
    const DashboardPages& pages = *outcome.pages;

    const QByteArray data = detailOf(pages.dataScript, dataEventStart);
    // The name as a JSON string: quotes and backslash escaped and '/' written as "\/". Its
    // placeholder texts stay as they are because filling makes one pass.
    const QByteArray name
        = QByteArrayLiteral(R"("Quinn's \"Book\" \\ \/__DATA_JSON__ \"__MAC_NAME__\"")");
    // Each data placeholder becomes the data JSON, the quoted name becomes the JSON string, and
    // the bare __MAC_NAME__ stays.
    EXPECT_EQ(pages.html.toStdString(),
              ("<html><script id=\"data\" type=\"application/json\">" + data
               + "</script><script id=\"mac\" type=\"application/json\">" + name + "</script>__MAC_NAME__ " + data
               + "</html>")
                  .toStdString());

    // The document's own texts equal to a placeholder come through unchanged.
    const nlohmann::json document = nlohmann::json::parse(data.toStdString());
    // Checked both parsed and raw, so the JSON text itself, not only its value, holds the
    // placeholder unchanged.
    EXPECT_EQ(document.at("current").at("source").at("nickname"), "__MAC_NAME__");
    EXPECT_TRUE(data.contains(R"("nickname":"__MAC_NAME__")"));
    EXPECT_EQ(document.at("current").at("ts"), now);
    // The name reads back as itself.
    EXPECT_EQ(nlohmann::json::parse(name.toStdString()),
              "Quinn's \"Book\" \\ /__DATA_JSON__ \"__MAC_NAME__\"");
}

TEST_F(DashboardBuilderTest, WritesEveryLessThanInInlinedJsonAsAnEscape)
{
    writeFixture();
    // The name "Mac <mini>" shows that the name's '<' is escaped as well as the data's.
    const auto made = builder(QStringLiteral("<p>__DATA_JSON__</p><i>\"__MAC_NAME__\"</i>"),
                              QStringLiteral("Mac <mini>"));
    const DashboardBuilder::Outcome outcome = build(*made, mondayReading());
    ASSERT_TRUE(outcome.pages) << outcome.failure.toStdString();
    const DashboardPages& pages = *outcome.pages;

    const QByteArray data = detailOf(pages.dataScript, dataEventStart);
    // No raw '<' anywhere in the inlined JSON, so no text inside it can end the surrounding script
    // element.
    EXPECT_FALSE(data.contains('<'));
    EXPECT_TRUE(data.contains(R"(\u003c/script>\u003cb>Editor)")) << "\">\" and \"/\" pass unchanged";
    // The quoted name placeholder is replaced, quotes included, by the escaped JSON string.
    EXPECT_EQ(pages.html, "<p>" + data + "</p><i>\"Mac \\u003cmini>\"</i>");

    const QString today = QStringLiteral("2024-10-28");
    ASSERT_TRUE(pages.days.count(today));
    // Every day script is checked, not only today's, since day scripts are written by a separate
    // path (safeEvent).
    for (const auto& [day, script] : pages.days) {
        SCOPED_TRACE(day.toStdString());
        EXPECT_FALSE(detailOf(script, dayEventStart).contains('<'));
    }
    EXPECT_TRUE(pages.days.at(today).contains(R"(\u003c/script>\u003cb>Editor)"));
}

TEST_F(DashboardBuilderTest, MakesOneDayScriptPerRecordedDayUpToTheReadingsDay)
{
    writeFixture();
    const auto made = builder(QStringLiteral("__DATA_JSON__"));
    const DashboardBuilder::Outcome outcome = build(*made, mondayReading());
    ASSERT_TRUE(outcome.pages) << outcome.failure.toStdString();

    // The reading's time, not the clock, decides which day is today.
    std::set<QString> days;
    // Each day script parses as a JSON object, and file() under "daily-history/<day>.js" returns
    // the same bytes as the map.
    for (const auto& [day, script] : outcome.pages->days) {
        days.insert(day);
        const nlohmann::json report = nlohmann::json::parse(detailOf(script, dayEventStart).toStdString());
        EXPECT_TRUE(report.is_object()) << day.toStdString();
        EXPECT_EQ(outcome.pages->file(QStringLiteral("daily-history/") + day + QStringLiteral(".js")), script);
    }
    // Saturday, Sunday and Monday: Monday comes from the reading's time at 09:30 and its open
    // session.
    EXPECT_EQ(days, (std::set<QString> {QStringLiteral("2024-10-26"), QStringLiteral("2024-10-27"),
                                        QStringLiteral("2024-10-28")}));

    // A rebuild after one more reading gives the same past days and a new today.
    {
        const auto store = BatteryStore::open(database());
        // One more reading at now, with charge 71, so the rebuild has new data for today only.
        store->saveReading(reading(now, 71));
    }
    CurrentReading later = mondayReading();
    // One minute later, matching the stored reading, so the current section changes too.
    later.ts = now + 60;
    later.charge = 71;
    const DashboardBuilder::Outcome again = build(*made, later);
    ASSERT_TRUE(again.pages) << again.failure.toStdString();
    EXPECT_EQ(again.pages->days.size(), 3U);
    // Saturday's script is byte for byte the one from the first build.
    EXPECT_EQ(again.pages->days.at(QStringLiteral("2024-10-26")), outcome.pages->days.at(QStringLiteral("2024-10-26")));
    EXPECT_EQ(nlohmann::json::parse(detailOf(again.pages->dataScript, dataEventStart).toStdString())
                  .at("current")
                  .at("charge"),
              71);
}

TEST_F(DashboardBuilderTest, AnEmptyHistoryHasOnlyToday)
{
    // No history is written. The template's "__MAC_NAME" has no closing underscores, so nothing
    // matches.
    const auto made = builder(QStringLiteral("no placeholders \"__MAC_NAME\""));
    const DashboardBuilder::Outcome outcome = build(*made, mondayReading());
    ASSERT_TRUE(outcome.pages) << outcome.failure.toStdString();
    ASSERT_EQ(outcome.pages->days.size(), 1U);
    // Today comes from the reading's time, 2024-10-28, even with no stored history.
    EXPECT_EQ(outcome.pages->days.begin()->first, QStringLiteral("2024-10-28"));
    EXPECT_EQ(outcome.pages->html, "no placeholders \"__MAC_NAME\"");
}

TEST_F(DashboardBuilderTest, AFailedBuildGivesItsErrorAndTheNextOneTriesAgain)
{
    // A file where the database's folder should be: the store cannot open.
    const QString blocked = m_folder.filePath(QStringLiteral("blocked"));
    // A plain file at the path where the database's folder would be made.
    test::writeFile(blocked, "not a folder");
    auto made = std::make_unique<DashboardBuilder>(blocked + QStringLiteral("/Quillmere.sqlite"),
                                                   QStringLiteral("__DATA_JSON__"),
                                                   DashboardBuilder::Machine {QStringLiteral("Mac"), std::nullopt},
                                                   [] { return berlin; });
    // The builder is made without trouble; only build() fails, with no pages and a non-empty
    // failure.
    const DashboardBuilder::Outcome refused = build(*made, mondayReading());
    EXPECT_EQ(refused.pages, nullptr);
    EXPECT_FALSE(refused.failure.isEmpty());

    // Once the folder can be made, the next build opens the store.
    ASSERT_TRUE(QFile::remove(blocked));
    // The same builder opens the store on this build, so a failed open is tried again on each
    // build.
    const DashboardBuilder::Outcome first = build(*made, mondayReading());
    ASSERT_TRUE(first.pages) << first.failure.toStdString();
    EXPECT_TRUE(first.failure.isEmpty());

    // A history that can no longer be read fails the build with the
    // database's own text and no pages: the caller keeps the ones it has.
    sqlite3* connection = nullptr;
    // Opened directly with SQLite, bypassing the store, to drop a table the builder reads.
    ASSERT_EQ(sqlite3_open(qPrintable(blocked + QStringLiteral("/Quillmere.sqlite")), &connection), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(connection, "DROP TABLE sessions", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(connection);
    const DashboardBuilder::Outcome broken = build(*made, mondayReading());
    EXPECT_EQ(broken.pages, nullptr);
    // The failure carries SQLite's message, which names the missing table.
    EXPECT_TRUE(broken.failure.contains(QStringLiteral("sessions"))) << broken.failure.toStdString();
}

// A reading at ts, on battery.
CurrentReading readingAt(std::int64_t ts, std::int64_t charge)
{
    // On battery, with no charger, at any time and charge.
    return CurrentReading(ts, CurrentReading::localTimeText(ts, berlin), 94, 101, QStringLiteral("Normal"), charge,
                          false, false, false, std::nullopt, {35.0, 30.0, std::nullopt});
}

TEST_F(DashboardBuilderTest, ThreadedBuildsGiveTheSerialPagesAcrossMidnightsAndTheClockChange)
{
    {
        const auto store = BatteryStore::open(database());
        // Weeks of history that cross midnights and the clock change in Berlin, so the days can be
        // shared among threads.
        test::writeWeeksHistory(*store, berlin);
    }
    const auto serial = builderOn(1);
    const auto threaded = builderOn(4);
    const std::int64_t at = test::weeksTime(test::weeksDays, 2, 30, berlin);
    const DashboardBuilder::Outcome first = build(*serial, readingAt(at, 70));
    expectSamePages(first, build(*threaded, readingAt(at, 70)));
    // Every day from the first to the one after the last evening: enough to
    // be shared out.
    ASSERT_TRUE(first.pages);
    // One script per day from the first to the day after the last evening.
    EXPECT_EQ(first.pages->days.size(), std::size_t(test::weeksDays + 1));

    // A rebuild after a new reading, and one after a day of the past was
    // rewritten, which builds that day again.
    {
        const auto store = BatteryStore::open(database());
        // A new reading at the end of the history changes only the latest day.
        store->saveReading(reading(at + 60, 69));
    }
    expectSamePages(build(*serial, readingAt(at + 60, 69)), build(*threaded, readingAt(at + 60, 69)));
    {
        const auto store = BatteryStore::open(database());
        // An imported reading rewrites a day of the past, so both builders must make that day
        // again and still agree.
        store->addImportedReadings({reading(test::weeksTime(3, 12, 0, berlin), 55)});
    }
    expectSamePages(build(*serial, readingAt(at + 120, 69)), build(*threaded, readingAt(at + 120, 69)));
}

TEST_F(DashboardBuilderTest, APastDayThatCannotBeMadeFailsAThreadedBuildUntilTheStoreIsMended)
{
    {
        const auto store = BatteryStore::open(database());
        test::writeWeeksHistory(*store, berlin);
    }
    // A CPU figure no report can write, on one evening of the past.
    const auto setEditorCPU = [this](const char* cpu) {
        sqlite3* connection = nullptr;
        ASSERT_EQ(sqlite3_open(qPrintable(database()), &connection), SQLITE_OK);
        const QByteArray sql = QByteArrayLiteral("UPDATE app_samples SET cpu = ") + cpu
            + " WHERE app = 'Editor' AND ts = " + QByteArray::number(test::weeksTime(5, 23, 1, berlin));
        EXPECT_EQ(sqlite3_exec(connection, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_changes(connection), 1);
        sqlite3_close(connection);
    };
    // SQLite reads 9e999 as an infinite real, which the report refuses with "not finite".
    setEditorCPU("9e999");
    const auto threaded = builderOn(4);
    const std::int64_t at = test::weeksTime(test::weeksDays, 2, 30, berlin);
    const DashboardBuilder::Outcome failed = build(*threaded, readingAt(at, 70));
    EXPECT_EQ(failed.pages, nullptr);
    // One bad past day fails the whole threaded build, with no pages.
    EXPECT_TRUE(failed.failure.contains(QStringLiteral("not finite"))) << failed.failure.toStdString();

    // The failed build left no connection inside its snapshot and kept
    // nothing half made.
    setEditorCPU("15");
    // After the mend, the same threaded builder matches a fresh serial one, so the failed run left
    // nothing behind that changes later builds.
    expectSamePages(build(*builderOn(1), readingAt(at, 70)), build(*threaded, readingAt(at, 70)));
}

TEST(DashboardScript, ScriptSafeReplacesBrokenUtf8AndEscapesLessThan)
{
    const QByteArray fffd = QByteArrayLiteral("\xEF\xBF\xBD");
    // Every byte from 1 through 0x7F, with '<' swapped for '>' so the case is one that must pass
    // unchanged. NUL has its own case.
    QByteArray ascii;
    for (char byte = 1; byte < 0x7F; ++byte)
        ascii += byte == '<' ? '>' : byte;
    ascii += '\x7F';
    struct Case {
        const char* name;
        QByteArray json;
        QByteArray safe;
    };
    // Each broken byte or cut sequence becomes the three bytes named fffd. The expected results
    // give one per byte for the overlong, surrogate and past-range forms, and one for a sequence
    // cut short.
    const Case cases[] = {
        {"plain text", R"({"a":"b/c>d"})", R"({"a":"b/c>d"})"},
        {"less-than", "a<b<<", R"(a\u003cb\u003c\u003c)"},
        {"two, three and four bytes", "\xC3\xA9\xD8\xB9\xE2\x82\xAC\xF0\x9F\x94\x8B", "\xC3\xA9\xD8\xB9\xE2\x82\xAC\xF0\x9F\x94\x8B"},
        {"a byte that leads nothing", "a\xFF" "b", "a" + fffd + "b"},
        {"a lead without its follower", "\xC3(", fffd + "("},
        {"a sequence cut at the end", "x\xE2\x82", "x" + fffd},
        {"a cut sequence before a less-than", "\xF0\x9F\x98<", fffd + R"(\u003c)"},
        {"an overlong form", "\xC0\xAF", fffd + fffd},
        {"a surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"past U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"a NUL passes", QByteArray("a\0b", 3), QByteArray("a\0b", 3)},
        // Long plain runs go eight bytes at a time: what breaks one falls
        // at each place in a group of eight, and at the very end.
        {"a less-than in a long run", "0123456789abcdef<01234567<89", R"(0123456789abcdef\u003c01234567\u003c89)"},
        {"letters across groups of eight", "0123456\xC3\xA9" "89abcdef0123456\xD8\xB9",
         "0123456\xC3\xA9" "89abcdef0123456\xD8\xB9"},
        {"a broken byte late in a long run", "0123456789abcdefghijklm\xFF" "n", "0123456789abcdefghijklm" + fffd + "n"},
        {"a less-than as the last byte", "0123456789abcdef<", R"(0123456789abcdef\u003c)"},
        {"every ASCII byte but less-than", ascii, ascii},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as hex so a failure shows the exact bytes.
        EXPECT_EQ(DashboardBuilder::scriptSafe(c.json).toHex(' ').toStdString(), c.safe.toHex(' ').toStdString());
        // The day scripts write the same bytes straight into their event.
        const std::string_view json(c.json.constData(), std::size_t(c.json.size()));
        // safeEvent on the raw JSON must give the same bytes as event over the already-safe JSON.
        EXPECT_EQ(DashboardBuilder::safeEvent("battery-day", json).toHex(' ').toStdString(),
                  DashboardBuilder::event("battery-day", c.safe).toHex(' ').toStdString());
    }
}

TEST(DashboardScript, EventDispatchesTheNamedWindowEvent)
{
    // The detail is pasted raw between "{detail:" and "}));" plus a newline, with no escaping of
    // its own.
    EXPECT_EQ(DashboardBuilder::event("battery-day", R"({"day":"2024-05-01"})"),
              QByteArrayLiteral("window.dispatchEvent(new CustomEvent('battery-day', "
                                "{detail:{\"day\":\"2024-05-01\"}}));\n"));
}

TEST(DashboardScript, TemplateIsFilledInOnePass)
{
    struct Case {
        const char* name;
        QByteArray pageTemplate;
        QByteArray page;
    };
    // The data holds the quoted name placeholder and the data placeholder, and the name holds the
    // data placeholder. A second pass would change them, so they show filling makes one pass.
    const QByteArray data = R"({"app":"\"__MAC_NAME__\"","x":"__DATA_JSON__"})";
    const QByteArray name = R"("M \"__DATA_JSON__\"")";
    const Case cases[] = {
        {"no placeholder", "<p>plain</p>", "<p>plain</p>"},
        {"data twice", "__DATA_JSON__|__DATA_JSON__", data + "|" + data},
        {"quoted name only", "\"__MAC_NAME__\"", name},
        {"an unquoted name stays", "__MAC_NAME__ \"__MAC_NAME__", "__MAC_NAME__ \"__MAC_NAME__"},
        {"name before data", "\"__MAC_NAME__\"__DATA_JSON__", name + data},
        {"name right after data", "__DATA_JSON__\"__MAC_NAME__\"", data + name},
        {"empty template", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fill takes the data and name bytes as already escaped and only substitutes them.
        EXPECT_EQ(DashboardBuilder::fill(c.pageTemplate, data, name).toStdString(), c.page.toStdString());
    }
}

TEST(DashboardScript, MacNameIsAJsonStringWithSlashesEscaped)
{
    EXPECT_EQ(DashboardBuilder::macNameJson(QStringLiteral("MacBook Air")), "\"MacBook Air\"");
    EXPECT_EQ(DashboardBuilder::macNameJson(QStringLiteral("a/b \"c\" \\ <d>")), R"("a\/b \"c\" \\ \u003cd>")");
    EXPECT_EQ(DashboardBuilder::macNameJson(QStringLiteral("ماك")), "\"ماك\"");
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
