/*
 * Checks how a WidgetSnapshot turns into JSON and back, and how WidgetSnapshotFile publishes it to
 * a shared container and reads it again. fullSnapshot sets every figure and minimalSnapshot only
 * the required ones. Other tests start from one of these, change a copy and compare against
 * fixture files, against the ordered JSON dump, or against expected decode and staleness results.
 * Json is an ordered_json, so each dump keeps keys in insertion order and byte comparisons are
 * stable.
 */
#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/WidgetSnapshot.h"

#include "DecodingCases.h"
#include "TestSupport/LogCapture.h"
#include "SampleNights.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <sys/stat.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Json = nlohmann::ordered_json;

namespace {

// Mid-morning on battery after a night that cost more than usual, every figure known.
WidgetSnapshot fullSnapshot()
{
    CurrentReading current(1785319384, "2026-07-29T12:03:04+02:00", 98, 143, "Normal", 64, false, false, false,
                           std::nullopt, {.chip = 47.3, .battery = 30.1, .ssd = 35.0});
    // These fields are set after construction so that every optional figure of the reading is
    // filled.
    current.remainingMAh = 4455;
    current.fullMAh = 6961;
    current.nominalMAh = 7105;
    current.designMAh = 7100;
    current.voltageMV = 11842;
    current.amperageMA = -1620;
    current.batteryMW = -19184;
    current.systemMW = 19300;
    current.thermal = 0;
    current.designCycles = 1000;
    current.chargeLimit = 80;
    current.chargeLimitAvailable = true;
    // The top apps drop optional figures in turn: the second has no gpu, the third only cpu.
    return WidgetSnapshot(current, "On battery", 19.3, 11.4, 5.6,
                          WidgetSnapshot::Sleep{.seconds = 28800, .drain = 9, .darkWakes = 14},
                          {{.app = "Xcode", .cpu = 182.4, .power = 41.7, .gpu = 12.5},
                           {.app = "Music", .cpu = 7.9, .power = 2.2},
                           {.app = "Mail", .cpu = 3.1}},
                          test::highNight(), Language::arabic);
}

// Plugged into an adapter nobody knows, held, and nothing else measured yet.
WidgetSnapshot minimalSnapshot()
{
    // Every optional is absent, and the app list is passed empty, which is still written as an
    // empty array.
    const CurrentReading current(1785276000, "2026-07-28T18:30:00-03:30", 100, 3, "Normal", 80, false, false, true,
                                 std::nullopt, {});
    return WidgetSnapshot(current, "Plugged in · Not charging", std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt, {}, std::nullopt, Language::english);
}

WidgetSnapshot decode(const Json& json)
{
    // Goes through the library's get, so a rejected document shows up as an exception.
    return json.get<WidgetSnapshot>();
}

} // namespace

TEST(WidgetSnapshot, IsPublishedExactlyAsItsGoldenFileAndReadBack)
{
    struct Case {
        const char* fixture;
        WidgetSnapshot snapshot;
    };
    const Case cases[] = {{"widget/snapshot-full.json", fullSnapshot()},
                          {"widget/snapshot-minimal.json", minimalSnapshot()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        // A container that does not exist yet: the writer makes it.
        const SharedContainer container(folder.path() + "/group.app.quillmere");
        // The container folder does not exist yet; save must create it before writing.
        WidgetSnapshotFile::save(container, c.snapshot);
        // The golden files are indented for reading; the published file is
        // the same JSON, compact, keys in the same order.
        const QByteArray golden = test::readFile(test::fixturePath(c.fixture));
        // The golden file is parsed and dumped again, so only compact layout and key order matter,
        // not its indentation.
        EXPECT_EQ(test::readFile(container.widgetSnapshot()).toStdString(),
                  Json::parse(golden.constBegin(), golden.constEnd()).dump());
        // The snapshot must survive both a file round trip and a direct decode of the fixture.
        EXPECT_EQ(WidgetSnapshotFile::load(container), c.snapshot);
        EXPECT_EQ(decode(Json::parse(golden.constBegin(), golden.constEnd())), c.snapshot);
    }
}

TEST(WidgetSnapshot, LeavesEveryAbsentOptionalOut)
{
    WidgetSnapshot snapshot = fullSnapshot();
    // Clearing drain removes its key outright rather than writing null.
    snapshot.lastSleep->drain = std::nullopt;
    snapshot.topApps = {{{.app = "Finder", .cpu = 0.4}}};
    const Json json = snapshot;
    // The snapshot is converted implicitly through its to_json conversion.
    EXPECT_EQ(json.at("last_sleep").dump(), R"({"seconds":28800,"dark_wakes":14})");
    EXPECT_EQ(json.at("top_apps").dump(), R"([{"app":"Finder","cpu":0.4}])");

    // Built by the constructor, the list is always there; read from a file
    // without it, it is absent.
    Json sparse = minimalSnapshot();
    EXPECT_EQ(sparse.at("top_apps"), Json::array());
    sparse.erase("top_apps");
    EXPECT_EQ(decode(sparse).topApps, std::nullopt);
}

TEST(WidgetSnapshotFile, WritesTheBytesOfItsJsonObjectsDump)
{
    // The file's bytes are written straight out; the JSON object's dump is
    // what they were before and what every reader parses.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::function<void(WidgetSnapshot&)> change;
    };
    const Case cases[] = {
        {"every figure known", [](WidgetSnapshot&) {}},
        {"nothing but what is required", [](WidgetSnapshot& s) { s = minimalSnapshot(); }},
        {"no apps listed, no temperatures", [](WidgetSnapshot& s) {
             // An empty list is still a present list, unlike nullopt.
             s.topApps = std::vector<WidgetSnapshot::TopApp> {};
             s.current.temps = {};
         }},
        {"a charger with every figure", [](WidgetSnapshot& s) {
             const CurrentReading::Charger charger {"96W USB-C Power Adapter", "Apple Inc.", "USB-C", 20000, 4700, 96,
                                                    {5000, 9000, 15000, 20000}, 94000, 19950, "USB-C", 2, "PD",
                                                    3, "0x7ab2", "Desk"};
             s.current = CurrentReading(s.current.ts, s.current.at, 91, 12, "Normal", 81, true, false, true, charger,
                                        {.chip = 41.0});
         }},
        {"a charger nobody knows anything of", [](WidgetSnapshot& s) {
             // A default Charger keeps the charger present with every field left at its default.
             s.current = CurrentReading(s.current.ts, s.current.at, 91, std::nullopt, "", 81, false, true, true,
                                        CurrentReading::Charger {}, {});
         }},
        {"text JSON escapes", [](WidgetSnapshot& s) {
             s.mode = "\"quoted\" \\ back/slash\b\f\n\r\t";
             // The length 3 keeps the control bytes, and the NUL is appended as a QChar so it is
             // not treated as the end of a C string.
             s.current.condition = QString::fromLatin1("\x01\x1f\x7f", 3) + QChar(0) + "end";
             s.topApps->at(0).app = "\"";
             s.night->darkHolder = "\\";
         }},
        {"text beyond ASCII", [](WidgetSnapshot& s) {
             s.mode = "تعمل على البطارية · 😀";
             // Lone surrogates cannot be written as well-formed UTF-8, yet encoded must still
             // match the dump.
             s.topApps->at(1).app = QString(QChar(0xD800)) + "lone";
             s.night->causeName = QString(QChar(0xDC00));
             s.current.at = "";
         }},
        {"whole, tiny, huge and negative numbers", [](WidgetSnapshot& s) {
             s.powerWatts = 0.0;
             s.drainRate = -0.0;
             s.hoursLeft = 1e-7;
             s.current.temps = {.chip = 1e21, .battery = -273.15, .ssd = 0.1 + 0.2};
             s.topApps->at(0).cpu = 123456789012345678.0;
             // 5e-324 is the smallest subnormal double, and max() the largest finite one.
             s.topApps->at(0).power = 5e-324;
             s.topApps->at(0).gpu = std::numeric_limits<double>::max();
             s.night->usualPerHour = 100.0;
             s.night->drainPerHour = 1.0 / 3.0;
         }},
        {"numbers JSON cannot hold", [=](WidgetSnapshot& s) {
             s.powerWatts = nan;
             s.drainRate = infinity;
             s.hoursLeft = -infinity;
             s.topApps->at(2).cpu = nan;
         }},
        {"the ends of the integers", [=](WidgetSnapshot& s) {
             s.current.ts = lowest;
             s.current.charge = highest;
             s.current.cycles = 0;
             s.current.amperageMA = -1;
             s.staleAfter = highest;
             s.lastSleep->drain = lowest;
             s.night->fromTs = -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetSnapshot snapshot = fullSnapshot();
        // Each case edits a new full snapshot, so no case's change leaks into the next.
        c.change(snapshot);
        // The file's bytes must match the library dump of the same snapshot exactly, for every
        // case above.
        EXPECT_EQ(WidgetSnapshotFile::encoded(snapshot).toStdString(), Json(snapshot).dump());
    }
}

TEST(WidgetSnapshot, DecodesOnlyWithItsRequiredKeysAndKnownWords)
{
    // Each case edits the full snapshot's JSON; true means it must still decode and false means
    // decoding must fail.
    test::expectDecoding<WidgetSnapshot>(fullSnapshot(), {
        {"optional keys missing",
         [](Json& j) {
             for (const char* key : {"night", "power_watts", "drain_rate", "hours_left", "last_sleep", "top_apps"})
                 j.erase(key);
         },
         true},
        {"optional keys null", [](Json& j) { j["night"] = nullptr; j["power_watts"] = nullptr; }, true},
        {"unknown keys", [](Json& j) { j["battery_label"] = "later"; }, true},
        {"a limit of its own", [](Json& j) { j["stale_after"] = 600; }, true},
        {"sleep without a drain", [](Json& j) { j["last_sleep"].erase("drain"); }, true},
        {"app without figures", [](Json& j) { j["top_apps"][0].erase("power"); j["top_apps"][0].erase("gpu"); },
         true},
        {"stale_after missing", [](Json& j) { j.erase("stale_after"); }, false},
        {"stale_after a fraction", [](Json& j) { j["stale_after"] = 150.5; }, false},
        {"current missing", [](Json& j) { j.erase("current"); }, false},
        {"current lacking temps", [](Json& j) { j["current"].erase("temps"); }, false},
        {"mode missing", [](Json& j) { j.erase("mode"); }, false},
        {"mode a number", [](Json& j) { j["mode"] = 1; }, false},
        {"language missing", [](Json& j) { j.erase("language"); }, false},
        {"language naming no language", [](Json& j) { j["language"] = "fr"; }, false},
        {"language in capitals", [](Json& j) { j["language"] = "EN"; }, false},
        {"power a text", [](Json& j) { j["power_watts"] = "19.3"; }, false},
        {"sleep without dark wakes", [](Json& j) { j["last_sleep"].erase("dark_wakes"); }, false},
        {"sleep seconds a fraction", [](Json& j) { j["last_sleep"]["seconds"] = 1.5; }, false},
        {"app without cpu", [](Json& j) { j["top_apps"][1].erase("cpu"); }, false},
        {"app without a name", [](Json& j) { j["top_apps"][2].erase("app"); }, false},
        {"apps not a list", [](Json& j) { j["top_apps"] = Json::object(); }, false},
        {"an app not an object", [](Json& j) { j["top_apps"][0] = "Xcode"; }, false},
        {"night without a verdict", [](Json& j) { j["night"].erase("verdict"); }, false},
        {"not an object", [](Json& j) { j = Json::array(); }, false},
    });
}

TEST(WidgetSnapshot, IsStaleOnlyAfterItsOwnLimit)
{
    WidgetSnapshot snapshot = minimalSnapshot();
    snapshot.current.ts = 1000;
    // readAt is the reading's ts as a double.
    EXPECT_EQ(snapshot.readAt(), 1000.0);
    WidgetSnapshot patient = snapshot;
    patient.staleAfter = 600; // as a file may carry it
    struct Case {
        const char* name;
        const WidgetSnapshot& snapshot;
        double now;
        bool stale;
    };
    // The default limit is 150 s: 1150 is still fresh and 1150.5 is stale, so staleness needs now
    // strictly past readAt plus staleAfter. A reading dated after now is never stale.
    const Case cases[] = {
        {"at the reading", snapshot, 1000, false},
        {"exactly at the limit", snapshot, 1150, false},
        {"half a second past", snapshot, 1150.5, true},
        {"a second past", snapshot, 1151, true},
        {"reading in the future", snapshot, 900, false},
        {"reading a year ahead", snapshot, 1000 - 365 * 86400.0, false},
        {"own limit, within", patient, 1600, false},
        {"own limit, past", patient, 1600.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.snapshot.isStale(c.now), c.stale);
    }
}

TEST(WidgetSnapshotFile, TellsAMissingFileFromOneItCannotUse)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const SharedContainer container(folder.path());
    const QString path = container.widgetSnapshot();
    const QByteArray good = test::readFile(test::fixturePath("widget/snapshot-minimal.json"));
    enum class Found { snapshot, missing, unusable };
    struct Case {
        const char* name;
        std::function<void()> place;
        Found found;
    };
    // Only a missing path means nothing was published. Anything present that is not a small
    // regular file of valid snapshot JSON throws ReadError, including a link to a good file.
    const Case cases[] = {
        {"nothing published yet", [] {}, Found::missing},
        {"the published file", [&] { test::writeFile(path, good); }, Found::snapshot},
        {"cut off mid-write by another writer", [&] { test::writeFile(path, good.left(good.size() / 2)); },
         Found::unusable},
        {"empty", [&] { test::writeFile(path, {}); }, Found::unusable},
        {"not JSON", [&] { test::writeFile(path, "\xff\xfe garbage"); }, Found::unusable},
        {"an unknown language", [&] { test::writeFile(path, QByteArray(good).replace("\"en\"", "\"fr\"")); },
         Found::unusable},
        // A pipe with no writer would block a plain open forever, freezing the
        // menu bar or the widget.
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, Found::unusable},
        {"a folder", [&] { AtomicFile::makeFolder(path); }, Found::unusable},
        {"a link to a snapshot",
         [&] {
             test::writeFile(folder.path() + "/elsewhere.json", good);
             ASSERT_TRUE(QFile::link(folder.path() + "/elsewhere.json", path));
         },
         Found::unusable},
        {"a link to nowhere", [&] { ASSERT_TRUE(QFile::link("/nonexistent/snapshot.json", path)); }, Found::unusable},
        {"far larger than any snapshot",
         [&] {
             QByteArray huge = good;
             // The padding is whitespace, so the JSON stays valid and only its size makes the file
             // unusable.
             huge.insert(1, QByteArray(WidgetSnapshotFile::largestFile, ' '));
             test::writeFile(path, huge);
         },
         Found::unusable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both calls are needed, because the previous case may have left a file, a link, a pipe or
        // a folder at the path.
        QFile::remove(path);
        QDir(path).removeRecursively();
        c.place();
        // Capture starts after the file is placed, so only messages from load are checked.
        test::LogCapture log;
        switch (c.found) {
        case Found::snapshot: EXPECT_EQ(WidgetSnapshotFile::load(container), minimalSnapshot()); break;
        case Found::missing: EXPECT_EQ(WidgetSnapshotFile::load(container), std::nullopt); break;
        case Found::unusable: EXPECT_THROW(WidgetSnapshotFile::load(container), WidgetSnapshotFile::ReadError); break;
        }
        // Each reader words its own line.
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join('\n').toStdString();
    }
}

TEST(WidgetSnapshotFile, ReplacesTheFileWholeOrNotAtAll)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const SharedContainer container(folder.path());
    WidgetSnapshotFile::save(container, minimalSnapshot());
    WidgetSnapshotFile::save(container, fullSnapshot());
    // The second save replaces the first whole; nothing of the minimal snapshot remains.
    EXPECT_EQ(WidgetSnapshotFile::load(container), fullSnapshot());

    // A container that cannot be made (its place is taken by a file) is an
    // error for the writer, never a half-written snapshot.
    test::writeFile(folder.path() + "/taken", "x");
    const SharedContainer blocked(folder.path() + "/taken/group");
    // The failure surfaces as FileWriteError to the writer.
    EXPECT_THROW(WidgetSnapshotFile::save(blocked, fullSnapshot()), FileWriteError);
    // Nothing was left behind, so the reader sees the same as an unpublished snapshot.
    EXPECT_EQ(WidgetSnapshotFile::load(blocked), std::nullopt);
}

TEST(WidgetSnapshotFile, NoContainerYetIsNothingPublished)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    test::writeFile(folder.path() + "/taken", "x");
    // Neither a missing root nor one whose parent is a file is an error to the reader. Unlike the
    // unusable files above, both read as nothing published.
    for (const QString& root : {folder.path() + "/missing", folder.path() + "/taken/group"}) {
        SCOPED_TRACE(root.toStdString());
        EXPECT_EQ(WidgetSnapshotFile::load(SharedContainer(root)), std::nullopt);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
