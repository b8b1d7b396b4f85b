/*
 * Exercises the crash-reporting core with GoogleTest. It covers CrashReport encoding and decoding
 * through nlohmann JSON, the search for a program's own frame in call-stack trees, the on-disk
 * CrashOutbox and AtomicFile writes. Each outbox test builds a CrashOutbox over a SharedContainer
 * rooted in a fresh QTemporaryDir, often with an injected clock so file names are predictable. It
 * then calls add, pending and remove and inspects the folder directly. Failure cases lower the
 * process file-size limit with FileSizeLimit so writes really fail; the limit lasts only for an
 * inner block, so later reads run normally.
 */
#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Coding.h"
#include "QuillmereCore/CrashOutbox.h"
#include "QuillmereCore/CrashReport.h"
#include "QuillmereCore/SharedContainer.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using nlohmann::json;

namespace {

// Builds a hang report in which only the summary varies, so two calls with the same text compare
// equal. The eight values follow the key order process, kind, summary, frame, app, mac, macos,
// payload, and the payload is JSON text held as a string.
CrashReport sampleReport(const QString& summary)
{
    return CrashReport{"agent", CrashReport::Kind::hang, summary, "QuillmereAgent +0x51fc (?)", "1.4.2 (142)",
                       "Mira's MacBook Air", "macOS 15.3.2 (24D81)", "{\"raw\":true}"};
}

// A clock that moves one microsecond per report, from a fixed start.
CrashOutbox::Clock steppingClock(std::uint64_t start)
{
    // The lambda owns its copy of start and adds 1000 before each return, so the first reading is
    // start + 1000 and each later one is larger. Distinct, rising readings give file names that
    // sort in the order the reports were added.
    return [now = start]() mutable { return now += 1000; };
}

QStringList fileNames(const QString& folder)
{
    // Lists only files, hidden and system ones included, sorted by name, so tests can compare
    // exact name lists and counts. Folders and the dot entries are left out.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A chain of frames, one below the other, of which only the last lies in "Quillmere".
json chainOfFrames(int depth)
{
    // Starts with one call stack whose single root frame is an empty object, then keeps a pointer
    // to the slot the next frame will fill.
    json tree = {{"callStacks", json::array({{{"callStackRootFrames", json::array({json::object()})}}})}};
    json* frame = &tree["callStacks"][0]["callStackRootFrames"][0];
    // The loop writes depth − 1 system frames, each holding one empty sub-frame. With depth 1 it
    // does not run, and the root frame itself becomes the own frame.
    for (int level = 1; level < depth; ++level) {
        *frame = {{"binaryName", "libsystem_kernel.dylib"}, {"subFrames", json::array({json::object()})}};
        // The pointer moves into the new child. Later assignments replace that child in place and
        // nothing resizes its array, so the pointer stays valid.
        frame = &(*frame)["subFrames"][0];
    }
    *frame = {{"binaryName", "Quillmere"}, {"offsetIntoBinaryTextSegment", 16}, {"binaryUUID", "U"}};
    return tree;
}

// Keeps every write of this process under a few bytes while it lives.
class FileSizeLimit {
public:
    // Saves the current RLIMIT_FSIZE pair, ignores SIGXFSZ, then lowers only the soft limit. The
    // hard limit is kept, so the destructor may raise the soft limit back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the test
        // process. The previous handler is kept for the destructor.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Restores the limits before the old signal handler, so no write can exceed the limit while
    // the signal could again end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

// Encoding must give exactly these eight keys and values, and decoding must return the same
// report. Each key is then removed, or set to the number 7, in its own copy, and every such change
// must raise DecodingError.
TEST(CrashReport, CodesEveryKeyAndRequiresEveryKey)
{
    const CrashReport report = sampleReport("Hang · 2.4 s");
    const json encoded = report;
    EXPECT_EQ(encoded, json::parse(R"json({"process":"agent","kind":"hang","summary":"Hang · 2.4 s",
        "frame":"QuillmereAgent +0x51fc (?)","app":"1.4.2 (142)","mac":"Mira's MacBook Air",
        "macos":"macOS 15.3.2 (24D81)","payload":"{\"raw\":true}"})json"));
    EXPECT_EQ(encoded.get<CrashReport>(), report);

    for (const auto* key : {"process", "kind", "summary", "frame", "app", "mac", "macos", "payload"}) {
        SCOPED_TRACE(key);
        json missing = encoded;
        missing.erase(key);
        EXPECT_THROW(missing.get<CrashReport>(), DecodingError);
        json wrongType = encoded;
        wrongType[key] = 7;
        EXPECT_THROW(wrongType.get<CrashReport>(), DecodingError);
    }
    json unknownKind = encoded;
    // Kind words are matched by exact case, so Hang is refused although hang decodes.
    unknownKind["kind"] = "Hang";
    EXPECT_THROW(unknownKind.get<CrashReport>(), DecodingError);
    // A JSON array instead of an object is refused as a whole.
    EXPECT_THROW(json::array().get<CrashReport>(), DecodingError);
}

// Each kind must map to its word and back. Words are compared exactly, so disk_writes gives
// nullopt rather than diskWrites.
TEST(CrashReport, KindsHaveTheirFixedWords)
{
    struct Case {
        CrashReport::Kind kind;
        const char* word;
    };
    const Case cases[] = {
        {CrashReport::Kind::crash, "crash"},
        {CrashReport::Kind::hang, "hang"},
        {CrashReport::Kind::cpu, "cpu"},
        {CrashReport::Kind::diskWrites, "diskWrites"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(rawWord(c.kind), c.word);
        EXPECT_EQ(crashKindFromWord(c.word), c.kind);
    }
    EXPECT_EQ(crashKindFromWord("disk_writes"), std::nullopt);
}

TEST(CrashReportOwnFrame, FollowsTheAttributedThreadDownItsFirstChildren)
{
    // The fixture is read as bytes and parsed from a std::string. Its tree marks which thread the
    // hang is attributed to, and ownFrame follows only that thread.
    const json tree = json::parse(test::readFile(test::fixturePath("crash/hang-call-stack-tree.json")).toStdString());
    // Two system frames first; the sibling at 0x1004 is never on the path.
    EXPECT_EQ(CrashReport::ownFrame(tree, {"Quillmere"}), "Quillmere +0x51fc (6F1C2A34-9B8E-3D71-A5C2-0E4F8B9D1C27)");
    // The agent frame lies on a thread the system does not blame.
    EXPECT_EQ(CrashReport::ownFrame(tree, {"QuillmereAgent"}), "");
}

// Each case builds a tree with the stack and tree helpers and searches for either binary name.
// Offsets print in lowercase hex without padding: 4660 gives 0x1234, 255 gives 0xff, and a missing
// offset gives 0x0. A missing or non-text UUID prints as ?, and 4660.0 is read as 4660.
TEST(CrashReportOwnFrame, TakesWhatTheTreeHolds)
{
    const json systemFrame = {{"binaryName", "libsystem_kernel.dylib"}, {"offsetIntoBinaryTextSegment", 3892}};
    const json own = {{"binaryName", "Quillmere"}, {"offsetIntoBinaryTextSegment", 4660}, {"binaryUUID", "AB-CD"}};
    const auto stack = [](json rootFrames) { return json{{"callStackRootFrames", std::move(rootFrames)}}; };
    const auto tree = [](json stacks) { return json{{"callStacks", std::move(stacks)}}; };
    json deeper = systemFrame;
    deeper["subFrames"] = json::array({own});
    json unattributedWithOwn = stack(json::array({own}));
    // threadAttributed holds the text true, not a Boolean, so this stack does not count as
    // attributed. ownFrame falls back to the first stack and returns its frame, not the +0x1 frame
    // of the second.
    unattributedWithOwn["threadAttributed"] = "true";
    json secondStack = stack(json::array({{{"binaryName", "Quillmere"}, {"offsetIntoBinaryTextSegment", 1}}}));

    struct Case {
        const char* name;
        json tree;
        QString frame;
    };
    // Among the empty results, one case has a valid stack followed by the number 3. A single
    // non-object entry makes the whole search give nothing, not just that entry.
    const Case cases[] = {
        {"own frame below a system frame", tree(json::array({stack(json::array({deeper}))})),
         "Quillmere +0x1234 (AB-CD)"},
        {"without attribution the first stack counts", tree(json::array({unattributedWithOwn, secondStack})),
         "Quillmere +0x1234 (AB-CD)"},
        {"no UUID", tree(json::array({stack(json::array({{{"binaryName", "Quillmere"},
                                                          {"offsetIntoBinaryTextSegment", 255}}}))})),
         "Quillmere +0xff (?)"},
        {"UUID not text", tree(json::array({stack(json::array({{{"binaryName", "Quillmere"}, {"binaryUUID", 5}}}))})),
         "Quillmere +0x0 (?)"},
        {"offset written as a whole float",
         tree(json::array({stack(json::array({{{"binaryName", "Quillmere"},
                                               {"offsetIntoBinaryTextSegment", 4660.0},
                                               {"binaryUUID", "U"}}}))})),
         "Quillmere +0x1234 (U)"},
        {"no call stacks", json::object(), ""},
        {"call stacks not a list", json{{"callStacks", json::object()}}, ""},
        {"a call stack that is no map", tree(json::array({stack(json::array({own})), 3})), ""},
        {"empty call stacks", tree(json::array()), ""},
        {"no root frames", tree(json::array({json::object()})), ""},
        {"empty root frames", tree(json::array({stack(json::array())})), ""},
        {"only system frames", tree(json::array({stack(json::array({systemFrame}))})), ""},
        {"an empty frame", tree(json::array({stack(json::array({json::object()}))})), ""},
        {"the tree is no map", json::array({1, 2}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CrashReport::ownFrame(c.tree, {"Quillmere", "QuillmereAgent"}), c.frame);
    }
}

TEST(CrashReportOwnFrame, LooksNoDeeperThan512Frames)
{
    // chainOfFrames(512) puts the own frame at the 512th level counting the root, and it is still
    // found. One level more puts it past the search depth, so the result is empty text.
    EXPECT_EQ(CrashReport::ownFrame(chainOfFrames(512), {"Quillmere"}), "Quillmere +0x10 (U)");
    EXPECT_EQ(CrashReport::ownFrame(chainOfFrames(513), {"Quillmere"}), "");
}

// Two outboxes on one container get separate folders under crash-reports. pending on a folder that
// does not exist returns an empty list without creating even the container root. Only the first
// add creates the folder, with no read permission for group or others.
TEST(CrashOutbox, ComposesOneFolderPerProgramAndCreatesItOnFirstAdd)
{
    QTemporaryDir root;
    const SharedContainer container(root.filePath("group.app.quillmere"));
    const CrashOutbox app(container, "app");
    const CrashOutbox agent(container, "agent");
    EXPECT_EQ(app.folder(), container.root() + "/crash-reports/app");
    EXPECT_EQ(agent.folder(), container.root() + "/crash-reports/agent");

    EXPECT_TRUE(agent.pending().empty());
    EXPECT_FALSE(QFileInfo::exists(container.root()));

    agent.add(sampleReport("first"));
    const QFileInfo folder(agent.folder());
    ASSERT_TRUE(folder.isDir());
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // The app outbox stays empty, so reports never cross programs.
    EXPECT_TRUE(app.pending().empty());
    ASSERT_EQ(agent.pending().size(), 1u);
    EXPECT_EQ(agent.pending().front().report, sampleReport("first"));
}

TEST(CrashOutbox, NamesFilesByTimeSoThatTextOrderIsArrivalOrder)
{
    QTemporaryDir root;
    // The second clock reading has one more digit than the first: only the
    // padding keeps the order.
    std::uint64_t readings[] = {999'999'999, 1'000'000'000};
    int next = 0;
    // The lambda hands out the readings in order, and next counts the calls. The expected names
    // show that add reads the clock once per report.
    const CrashOutbox outbox(SharedContainer(root.path()), "app", [&] { return readings[next++]; });
    outbox.add(sampleReport("earlier"));
    outbox.add(sampleReport("later"));

    const QStringList names = fileNames(outbox.folder());
    ASSERT_EQ(names.size(), 2);
    // A name is twenty zero-padded decimal digits of the reading, a dash, eight uppercase hex
    // digits and .json. 999999999 has nine digits and becomes eleven zeros plus the number, so it
    // also sorts before 1000000000 as text.
    const QRegularExpression form("\\A\\d{20}-[0-9A-F]{8}\\.json\\z");
    for (const auto& name : names)
        EXPECT_TRUE(form.match(name).hasMatch()) << name.toStdString();
    EXPECT_TRUE(names[0].startsWith("00000000000999999999-"));
    EXPECT_TRUE(names[1].startsWith("00000000001000000000-"));

    // pending returns reports in name order, each with the full path of its file.
    const auto pending = outbox.pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].report.summary, "earlier");
    EXPECT_EQ(pending[1].report.summary, "later");
    EXPECT_EQ(pending[0].file, outbox.folder() + "/" + names[0]);
    // Compact JSON: the upload body as it is stored.
    EXPECT_FALSE(test::readFile(pending[0].file).contains('\n'));
}

// With a clock rising by 1000 per add, 21 adds leave 20 files. The report with summary 1, the
// oldest name, is the one removed, so trimming happens inside add.
TEST(CrashOutbox, KeepsTheNewestTwentyAfterEachAdd)
{
    QTemporaryDir root;
    const CrashOutbox outbox(SharedContainer(root.path()), "agent", steppingClock(1'741'950'000'000'000'000));
    for (int number = 1; number <= 21; ++number)
        outbox.add(sampleReport(QString::number(number)));

    const auto pending = outbox.pending();
    ASSERT_EQ(pending.size(), 20u);
    EXPECT_EQ(pending.front().report.summary, "2");
    EXPECT_EQ(pending.back().report.summary, "21");
    EXPECT_EQ(fileNames(outbox.folder()).size(), 20);
}

// Fills the outbox to its limit, then makes the next add fail under a 16-byte file-size limit. The
// failed add must throw FileWriteError and leave every earlier report and file, so the oldest
// report is not dropped for one that was never stored.
TEST(CrashOutbox, DropsNothingWhenTheWriteFails)
{
    QTemporaryDir root;
    const CrashOutbox outbox(SharedContainer(root.path()), "agent", steppingClock(1'741'950'000'000'000'000));
    for (int number = 1; number <= CrashOutbox::limit; ++number)
        outbox.add(sampleReport(QString::number(number)));
    const auto before = outbox.pending();
    {
        // The file system takes no more than a few bytes: the report cannot be stored.
        FileSizeLimit limit(16);
        EXPECT_THROW(outbox.add(sampleReport("cannot be stored")), FileWriteError);
    }
    // The limit was lifted when the block closed, so these reads and counts run under normal
    // limits.
    EXPECT_EQ(outbox.pending(), before);
    EXPECT_EQ(fileNames(outbox.folder()).size(), CrashOutbox::limit);
}

// Writes old, then tries to write 300 bytes under a 16-byte limit. The write must throw and the
// old content must survive. The folder must hold only report.json, so no partly written temporary
// file is left beside it.
TEST(AtomicFile, KeepsTheOldFileWhenTheNewOneCannotBeWrittenWhole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("report.json");
    AtomicFile::write(path, "old");
    {
        FileSizeLimit limit(16);
        EXPECT_THROW(AtomicFile::write(path, QByteArray(300, 'n')), FileWriteError);
    }
    EXPECT_EQ(test::readFile(path), "old");
    EXPECT_EQ(fileNames(folder.path()), QStringList{"report.json"});
}

TEST(CrashOutbox, ThrowsWhenItsFolderCannotBeMade)
{
    QTemporaryDir root;
    // A plain file named crash-reports occupies the outbox folder's parent path, so the folder
    // cannot be created. add must throw, pending still returns an empty list, and the file keeps
    // its content.
    test::writeFile(root.filePath("crash-reports"), "a file where the folder should be");
    const CrashOutbox outbox(SharedContainer(root.path()), "app");
    EXPECT_THROW(outbox.add(sampleReport("lost")), FileWriteError);
    EXPECT_TRUE(outbox.pending().empty());
    EXPECT_EQ(test::readFile(root.filePath("crash-reports")), "a file where the folder should be");
}

// Places three unreadable report-named files beside one good report: a truncated JSON text, a
// report without payload and an array. It also adds entries that must survive: a text file, an
// uppercase .JSON name, a symbolic link and a folder named like a report. pending must delete only
// the three unreadable ones and return only the good one.
TEST(CrashOutbox, DeletesUnreadableReportsAndLeavesOtherFiles)
{
    QTemporaryDir root;
    const CrashOutbox outbox(SharedContainer(root.path()), "agent", steppingClock(1'741'950'000'000'000'000));
    outbox.add(sampleReport("good"));
    const QString folder = outbox.folder();
    json noPayload = sampleReport("no payload");
    noPayload.erase("payload");
    test::writeFile(folder + "/00000000000000000001-AAAAAAAA.json", "{\"process\":\"agent\",\"kind\":");
    test::writeFile(folder + "/00000000000000000002-BBBBBBBB.json", QByteArray::fromStdString(noPayload.dump()));
    test::writeFile(folder + "/00000000000000000003-CCCCCCCC.json", "[]");
    test::writeFile(folder + "/notes.txt", "kept");
    test::writeFile(folder + "/00000000000000000004-DDDDDDDD.JSON", "kept: the extension differs");
    // The link is made before its target exists, and the valid report it points to is written
    // afterwards. pending must neither return it nor remove the link or its target.
    ASSERT_TRUE(QFile::link(root.filePath("elsewhere.json"), folder + "/00000000000000000005-EEEEEEEE.json"));
    QDir().mkpath(folder + "/00000000000000000006-FFFFFFFF.json");
    test::writeFile(root.filePath("elsewhere.json"), QByteArray::fromStdString(json(sampleReport("linked")).dump()));

    const auto pending = outbox.pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].report.summary, "good");
    // AllEntries with NoDotAndDotDot also lists the link and the folder. The good file sorts after
    // the six zero-led names because its reading, 1741950000000001000, padded to twenty digits
    // starts with 01. It sorts before notes.txt because digits come before letters.
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    // A link is neither read nor removed, and what it points to stays.
    EXPECT_EQ(left, QStringList({"00000000000000000004-DDDDDDDD.JSON", "00000000000000000005-EEEEEEEE.json",
                                 "00000000000000000006-FFFFFFFF.json", QFileInfo(pending[0].file).fileName(),
                                 "notes.txt"}));
    EXPECT_TRUE(QFileInfo::exists(root.filePath("elsewhere.json")));
}

TEST(CrashOutbox, RemovesWhatWasSentAndIgnoresWhatIsGone)
{
    QTemporaryDir root;
    const CrashOutbox outbox(SharedContainer(root.path()), "app", steppingClock(1'741'950'000'000'000'000));
    outbox.add(sampleReport("one"));
    outbox.add(sampleReport("two"));
    const auto pending = outbox.pending();
    ASSERT_EQ(pending.size(), 2u);
    // remove is called twice on the same file and once on a path that never existed. No call may
    // throw, and only the second report remains.
    outbox.remove(pending[0].file);
    outbox.remove(pending[0].file);
    outbox.remove(root.filePath("never-there.json"));
    ASSERT_EQ(outbox.pending().size(), 1u);
    EXPECT_EQ(outbox.pending()[0].report.summary, "two");
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
