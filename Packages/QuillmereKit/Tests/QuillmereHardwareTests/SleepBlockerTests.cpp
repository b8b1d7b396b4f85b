/*
 * Checks SleepBlockerParser, SleepBlocker's JSON coding, and IOKitSleepBlockers. The parser turns
 * pmset assertions keyed by pid into SleepBlocker records sorted by start time, then by id.
 * IOKitSleepBlockers reads pmset/assertions.plist under a system root and names processes from
 * proc/<pid>/comm unless given a lookup. Names is a lookup that records every pid it is asked
 * about, so tests can see which names the parser leaves open. AssertionRoot writes a dump of any
 * shape in XML or binary form, and assertion builds a minimal assertion with the name "n" and an
 * optional start date.
 */
#include "QuillmereHardware/IOKitSleepBlockers.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereHardware/SleepBlockerParser.h"

#include "Platform/PropertyList/PropertyList.h"

#include "PowerLogTestPrinting.h"
#include "TestSupport/TestSupport.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

std::int64_t utc(const char* isoTime)
{
    // Appending Z makes the ISO parse treat the text as UTC, so the seconds match the dump's UTC
    // dates.
    return QDateTime::fromString(QString::fromLatin1(isoTime) + "Z", Qt::ISODate).toSecsSinceEpoch();
}

QDateTime dateAt(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
}

// A name lookup that knows a few processes and notes every pid it is asked for.
struct Names {
    std::map<std::int32_t, QString> known;
    std::vector<std::int32_t> asked;
    ProcessNameLookup lookup()
    {
        // The lambda captures this, so the Names object must outlive every call. asked records
        // duplicates too.
        return [this](std::int32_t pid) -> std::optional<QString> {
            asked.push_back(pid);
            const auto found = known.find(pid);
            return found == known.end() ? std::nullopt : std::optional<QString>(found->second);
        };
    }
};

// A system root whose assertion dump holds value.
class AssertionRoot {
public:
    explicit AssertionRoot(const QVariant& value, PropertyList::Format format = PropertyList::Format::Xml)
    {
        test::writeFile(m_folder.path() + "/pmset/assertions.plist", PropertyList::serialize(value, format));
    }
    // Each call makes a root over the same temporary folder, which is removed when the
    // AssertionRoot is destroyed.
    SystemRoot root() const { return SystemRoot(m_folder.path()); }

private:
    QTemporaryDir m_folder;
};

QVariantMap assertion(const char* type, qint64 globalId, const QDateTime& start = {})
{
    QVariantMap a {{"AssertType", type}, {"AssertName", "n"}, {"GlobalUniqueID", globalId}};
    // A default QDateTime is invalid, so without a start date the assertion has no AssertStartWhen
    // key at all.
    if (start.isValid())
        a.insert("AssertStartWhen", start);
    return a;
}

} // namespace

TEST(SleepBlockerParser, BuildsBlockersFromTheSleepPreventingAssertions)
{
    Names names {{{2210, "Tunewell"}, {531, "sharingd"}}, {}};
    const QDateTime start = dateAt(1'800'000'000'700);
    // full carries every field. GlobalUniqueID wins over AssertionId, and Process Name names the
    // process without a lookup. The on-behalf pid 2210 is looked up and yields Tunewell.
    QVariantMap full = assertion("PreventUserIdleSystemSleep", 21475009492, start);
    full.insert("AssertionId", 41940);
    full.insert("AssertionOnBehalfOfPID", 2210);
    full.insert("Process Name", "coreaudiod");
    full.insert("AssertName", "com.apple.audio.context.preventuseridlesleep");
    // With no GlobalUniqueID, AssertionId 41938 becomes the id. With no AssertName, the name is
    // empty.
    QVariantMap onlyAssertionId {{"AssertType", "NoIdleSleepAssertion"}, {"AssertionId", 41938}, {"AssertStartWhen", start}};
    // The assertion is made on behalf of its own pid, so onBehalfOf stays empty and that pid is
    // not looked up a second time for it.
    QVariantMap ownBehalf = assertion("PreventSystemSleep", 7, start);
    ownBehalf.insert("AssertionOnBehalfOfPID", 531);
    ownBehalf.insert("AssertName", 12); // not a text: no name
    QVariantMap unknownBehalf = assertion("PreventSystemSleep", 8, start);
    // Pid 4242 is unknown to the lookup, so onBehalfOf stays empty.
    unknownBehalf.insert("AssertionOnBehalfOfPID", 4242);
    unknownBehalf.insert("Process Name", QVariantList {}); // not a text: looked up
    // A GlobalUniqueID given as the text "99" is not used, and AssertionId 9 becomes the id.
    QVariantMap textId = assertion("PreventSystemSleep", 0, start);
    textId.insert("GlobalUniqueID", "99");
    textId.insert("AssertionId", 9);

    // The parser drops UserIsActive, an assertion with no id of either kind, a type with a leading
    // space, and a type that is a number.
    const std::map<std::int32_t, std::vector<QVariantMap>> assertions = {
        {176, {full, assertion("UserIsActive", 1, start)}},
        {2210, {onlyAssertionId}},
        {531, {ownBehalf, unknownBehalf}},
        {77, {textId, QVariantMap {{"AssertType", "PreventSystemSleep"}, {"AssertName", "no id"}},
              assertion(" PreventSystemSleep", 3, start), QVariantMap {{"AssertType", 1}, {"GlobalUniqueID", 4}}}},
    };
    const std::int64_t since = 1'800'000'000; // the fraction dropped
    // All five share one start second, so they are ordered by id: 7, 8, 9, 41938, 21475009492.
    const std::vector<SleepBlocker> expected = {
        {7, 531, "sharingd", std::nullopt, "PreventSystemSleep", "", since},
        {8, 531, "sharingd", std::nullopt, "PreventSystemSleep", "n", since},
        {9, 77, "pid 77", std::nullopt, "PreventSystemSleep", "n", since},
        {41938, 2210, "Tunewell", std::nullopt, "NoIdleSleepAssertion", "", since},
        {21475009492, 176, "coreaudiod", QString("Tunewell"), "PreventUserIdleSystemSleep",
         "com.apple.audio.context.preventuseridlesleep", since},
    };
    EXPECT_EQ(SleepBlockerParser::parse(assertions, names.lookup()), expected);
    // Only the names an assertion leaves open are looked up.
    std::sort(names.asked.begin(), names.asked.end());
    // 176 is never asked because full names its process. 531 is asked once for each of its two
    // assertions, and 4242 once with no answer.
    EXPECT_EQ(names.asked, std::vector<std::int32_t>({77, 531, 531, 2210, 2210, 4242}));
}

TEST(SleepBlockerParser, OrdersByStartThenIdentifier)
{
    const std::map<std::int32_t, std::vector<QVariantMap>> assertions = {
        {10, {assertion("PreventSystemSleep", 50), assertion("PreventSystemSleep", 45, dateAt(500))}},
        {20, {assertion("PreventSystemSleep", 60, dateAt(-1'500))}},
        {30, {assertion("PreventSystemSleep", 40, dateAt(999))}},
        {40, {assertion("PreventSystemSleep", 1, dateAt(60'999))}},
    };
    struct Expected {
        std::int32_t pid;
        std::int64_t id;
        std::int64_t since;
    };
    // Start times lose their fraction toward zero; without one an assertion
    // counts as started at 0. Within one second the smaller id comes first,
    // across processes and against the order of a process's list.
    const Expected expected[] = {{20, 60, -1}, {30, 40, 0}, {10, 45, 0}, {10, 50, 0}, {40, 1, 60}};
    // An empty lookup leaves every process to fall back to "pid N".
    const auto blockers = SleepBlockerParser::parse(assertions, {});
    ASSERT_EQ(blockers.size(), std::size(expected));
    for (size_t i = 0; i < blockers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blockers[i].pid, expected[i].pid);
        EXPECT_EQ(blockers[i].id, expected[i].id);
        EXPECT_EQ(blockers[i].since, expected[i].since);
        EXPECT_EQ(blockers[i].process, "pid " + QString::number(expected[i].pid)); // no lookup given
    }
}

TEST(SleepBlocker, CodesToJsonWithOnBehalfOfOnlyWhenPresent)
{
    // Without onBehalfOf, the key is left out of the JSON entirely rather than written as null.
    const SleepBlocker without {5, 531, "sharingd", std::nullopt, "PreventUserIdleSystemSleep", "", 0};
    const nlohmann::json coded = without;
    EXPECT_EQ(coded, nlohmann::json::parse(
                         R"({"id":5,"pid":531,"process":"sharingd","type":"PreventUserIdleSystemSleep","name":"","since":0})"));

    // The non-ASCII name survives coding and decoding unchanged.
    const SleepBlocker with {21475009492, 176, "coreaudiod", QString("Tünewell"), "PreventUserIdleSystemSleep",
                             "playing", 1'765'803'130};
    const nlohmann::json codedWith = with;
    EXPECT_EQ(codedWith.at("onBehalfOf"), "Tünewell");
    EXPECT_EQ(codedWith.get<SleepBlocker>(), with);
    EXPECT_EQ(coded.get<SleepBlocker>(), without);

    // Unknown keys are ignored, and a null onBehalfOf decodes as absent.
    auto extra = codedWith;
    extra["holder"] = "ignored";
    extra["onBehalfOf"] = nullptr;
    auto expected = with;
    expected.onBehalfOf.reset();
    EXPECT_EQ(extra.get<SleepBlocker>(), expected);

    // Removing any required key makes decoding throw.
    for (const char* key : {"id", "pid", "process", "type", "name", "since"}) {
        SCOPED_TRACE(key);
        auto missing = codedWith;
        missing.erase(key);
        EXPECT_THROW(missing.get<SleepBlocker>(), DecodingError);
    }
    auto widePid = codedWith;
    // A pid of 2^32 does not fit the 32-bit field and is refused.
    widePid["pid"] = std::int64_t(1) << 32;
    EXPECT_THROW(widePid.get<SleepBlocker>(), DecodingError);
}

TEST(IOKitSleepBlockers, ReadsTheAssertionDumpUnderTheRoot)
{
    const SystemRoot root(test::fixturePath("SleepBlocker"));
    // Names come from the process table under the root: Tunewell has one, pid 531 none.
    const std::vector<SleepBlocker> expected = {
        {7, 640, "backupd", std::nullopt, "PreventSystemSleep", "com.apple.backupd.Backup", 0},
        {41938, 2210, "Tunewell", std::nullopt, "NoIdleSleepAssertion", "Tunewell playback", utc("2026-12-15T12:52:09")},
        {100, 531, "pid 531", std::nullopt, "PreventUserIdleSystemSleep", "Handoff", utc("2026-12-15T12:52:10")},
        {21475009492, 176, "coreaudiod", QString("Tunewell"), "PreventUserIdleSystemSleep",
         "com.apple.audio.BuiltInSpeakerDevice.context.preventuseridlesleep", utc("2026-12-15T12:52:10")},
    };
    // backupd has a start of 0, so it sorts first. The two blockers sharing 12:52:10 are ordered
    // by id, 100 before 21475009492.
    EXPECT_EQ(IOKitSleepBlockers(root).read(), expected);

    // A lookup of the caller's replaces the process table.
    Names names {{{2210, "Tunewell Player"}, {531, "sharingd"}}, {}};
    const auto named = IOKitSleepBlockers(root, names.lookup()).read();
    ASSERT_EQ(named.size(), 4u);
    EXPECT_EQ(named[1].process, "Tunewell Player");
    EXPECT_EQ(named[2].process, "sharingd");
    EXPECT_EQ(named[3].onBehalfOf, QString("Tunewell Player"));

    // The binary form of the dump reads the same.
    const AssertionRoot binary(*PropertyList::readFile(root.path("/pmset/assertions.plist")), PropertyList::Format::Binary);
    EXPECT_EQ(IOKitSleepBlockers(binary.root(), names.lookup()).read(), named);
}

TEST(IOKitSleepBlockers, ADumpOfAnotherShapeGivesNoBlockers)
{
    const QVariantList held {assertion("PreventSystemSleep", 1, dateAt(0))};
    struct Case {
        const char* name;
        QVariant dump;
    };
    // One bad part voids the whole dump: a list at the top, a key that is not a plain number, a
    // process whose value is not a list, or a list holding a non-dictionary. Each gives no
    // blockers even beside a sound entry.
    const Case cases[] = {
        {"a list at the top", QVariantList {held}},
        {"a key that is no pid", QVariantMap {{"176", held}, {"coreaudiod", held}}},
        {"a key with a sign", QVariantMap {{"+176", held}}},
        {"a process without a list", QVariantMap {{"176", held}, {"531", QVariantMap {{"AssertType", "PreventSystemSleep"}}}}},
        {"a list holding a text", QVariantMap {{"176", QVariantList {held.front(), "PreventSystemSleep"}}}},
        {"nothing held", QVariantMap {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AssertionRoot dump(c.dump);
        EXPECT_TRUE(IOKitSleepBlockers(dump.root(), [](std::int32_t) { return std::nullopt; }).read().empty());
    }
    // The same assertion under a sound key is read.
    const AssertionRoot sound(QVariantMap {{"176", held}});
    EXPECT_EQ(IOKitSleepBlockers(sound.root()).read().size(), 1u);

    QTemporaryDir noDump;
    // A root with no dump file, and a dump that is plain text, both give an empty list.
    EXPECT_TRUE(IOKitSleepBlockers(SystemRoot(noDump.path())).read().empty());
    test::writeFile(noDump.path() + "/pmset/assertions.plist", "pid 176: PreventSystemSleep");
    EXPECT_TRUE(IOKitSleepBlockers(SystemRoot(noDump.path())).read().empty());
}

TEST(IOKitSleepBlockers, NameReadsTheProcessShortName)
{
    QTemporaryDir folder;
    const SystemRoot root(folder.path());
    test::writeFile(folder.path() + "/proc/2210/comm", "Tunewell\n");
    test::writeFile(folder.path() + "/proc/2211/comm", "\n");
    test::writeFile(folder.path() + "/proc/2212/comm", "caf\xc3\xa9 \xff\n");
    test::writeFile(folder.path() + "/proc/2213/comm", QByteArray(300, 'x'));
    struct Case {
        std::int32_t pid;
        std::optional<QString> expected;
    };
    // The trailing newline is cut, and a name that is only a newline gives nullopt. Invalid UTF-8
    // becomes U+FFFD, and 300 bytes are cut to 255. A missing file and pids 0 and -1 all give
    // nullopt.
    const Case cases[] = {
        {2210, QString("Tunewell")},
        {2211, std::nullopt},
        {2212, QString::fromUtf8("caf\u00e9 \uFFFD")},
        {2213, QString(255, u'x')},
        {4242, std::nullopt},
        {0, std::nullopt},
        {-1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pid);
        EXPECT_EQ(IOKitSleepBlockers::name(root, c.pid), c.expected);
    }
}

TEST(IOKitSleepBlockers, SimulatedMacHoldsTheMediaAppsBlockers)
{
    // The simulated Mac's own dump, with names from its own process table, yields its three
    // blockers in start order.
    const auto blockers = IOKitSleepBlockers(SystemRoot(test::sourcePath("Platform/SimulatedMac"))).read();
    const std::vector<SleepBlocker> expected = {
        {21475009490, 2210, "Tunewell", std::nullopt, "NoIdleSleepAssertion", "Tunewell playback", utc("2026-12-15T12:52:09")},
        {21475009492, 521, "coreaudiod", QString("Tunewell"), "PreventUserIdleSystemSleep",
         "com.apple.audio.BuiltInSpeakerDevice.context.preventuseridlesleep", utc("2026-12-15T12:52:10")},
        {11433475381361, 531, "sharingd", std::nullopt, "PreventUserIdleSystemSleep", "Handoff", utc("2026-12-15T13:04:40")},
    };
    EXPECT_EQ(blockers, expected);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
