/*
 * Tests CrashFile, which turns crash text (a header line naming the program and its versions, then
 * a body line) into a CrashReport, and which reads such files from disk. Most cases build the text
 * from nlohmann::json values with crashText and call CrashFile::report with a fixed machine name
 * and home folder. Other cases read sample files found through test::fixturePath. Table tests
 * compare one report field per table through expectField, which is given a pointer to the
 * CrashReport member under test. The tests cover file-name recognition, texts that must give no
 * report, how summary and frame are built, replacing the home folder with a tilde in the payload,
 * and the size and file-type limits of readText and read.
 */
#include "QuillmereCore/CrashFile.h"

#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <vector>

#include <sys/stat.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using nlohmann::json;

namespace {

// The home folder passed to every report. In each payload it is expected to appear only as ~.
const QString home = QStringLiteral("/Users/mira");
// The machine name, which is expected unchanged in CrashReport::mac.
const QString mac = QStringLiteral("Mira's MacBook Air");

// Reads a sample file from the crash fixtures folder, decoded as UTF-8.
QString fixture(const QString& name)
{
    return QString::fromUtf8(test::readFile(test::fixturePath("crash/" + name)));
}

// A header with all four fields as text. It gives process app, app "1.4.2 (142)" and its
// os_version as macos.
json appHeader()
{
    return {{"app_name", "Quillmere"}, {"app_version", "1.4.2"}, {"build_version", "142"},
            {"os_version", "macOS 14.4.1 (23E224)"}};
}

// A crash file made of a header and a body, each one line of compact JSON.
QString crashText(const json& header, const json& body)
{
    // dump() with no indent writes compact JSON and escapes newlines inside strings, so the added
    // \n is the only line break.
    return QString::fromStdString(header.dump() + "\n" + body.dump());
}

std::optional<CrashReport> reportOf(const json& header, const json& body)
{
    return CrashFile::report(crashText(header, body), mac, home);
}

// The body of a crash whose faulting thread runs through the given frames.
json bodyWithFrames(json frames)
{
    // Thread 0 is the faulting thread. Image 0 carries the app's name, so frames with imageIndex 0
    // count as the program's own code, while imageIndex 1 is a system library.
    return {{"faultingThread", 0},
            {"threads", json::array({{{"frames", std::move(frames)}}})},
            {"usedImages", json::array({{{"name", "Quillmere"}}, {{"name", "libsystem_kernel.dylib"}}})}};
}

// A crash body and what one field of its report should hold.
struct BodyCase {
    const char* name;
    json body;
    QString expected;
};

// Taking a member pointer lets one loop check summary in one test and frame in another.
// ASSERT_TRUE stops at the first case that gives no report at all.
void expectField(const std::vector<BodyCase>& cases, QString CrashReport::*field)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = reportOf(appHeader(), c.body);
        ASSERT_TRUE(report);
        EXPECT_EQ((*report).*field, c.expected);
    }
}

} // namespace

TEST(CrashFile, RecognisesTheFilesOfOurPrograms)
{
    struct Case {
        const char* name;
        std::optional<QString> process;
    };
    const Case cases[] = {
        {"QuillmereAgent-2025-03-15-031244.ips", QString("agent")},
        {"Quillmere-2025-03-14-101502.ips", QString("app")},
        {"QuillmereWidgetExtension-2025-03-16-080011.ips", QString("widget")},
        {"QuillmereAgent-2025-03-15-031244.crash", std::nullopt},
        {"QuillmereAgent-2025-03-15-031244.IPS", std::nullopt},
        {"QuillmereAgent.ips", std::nullopt},
        {"Mailpost-2025-03-15-031244.ips", std::nullopt},
        {"quillmereagent-2025-03-15-031244.ips", std::nullopt},
        {"QuillmereAgentHelper-2025-03-15-031244.ips", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a known program name followed by a date stamp and a lowercase .ips ending maps to a
        // process. A different case, extension, a missing stamp or a longer name gives nullopt.
        EXPECT_EQ(CrashFile::process(c.name), c.process);
    }
}

TEST(CrashFile, TurnsEachProgramsCrashFileIntoItsReport)
{
    struct Case {
        const char* file;
        CrashReport expected; // payload checked below
    };
    const Case cases[] = {
        {"Quillmere-2025-03-14-101502.ips",
         {"app", CrashReport::Kind::crash, "EXC_BREAKPOINT · SIGTRAP · Trace/BPT trap: 5",
          "Quillmere · BatteryStore.record(at:saved:) · BatteryStore.swift:212", "1.4.2 (142)", mac,
          "macOS 14.4.1 (23E224)", {}}},
        // Named faulting thread 2; a stripped binary shows its offset.
        {"QuillmereAgent-2025-03-15-031244.ips",
         {"agent", CrashReport::Kind::crash,
          "EXC_CRASH · SIGABRT · Abort trap: 6 · QuillmereAgent/Publisher.swift:118: Fatal error: Unexpectedly "
          "found nil while unwrapping an Optional value",
          "QuillmereAgent · +0x1a2b4", "1.4.2 (142)", mac, "macOS 15.3.2 (24D81)", {}}},
        // Only "name" in the header, no versions, an empty indicator, and a
        // triggered thread that never enters our own code.
        {"QuillmereWidgetExtension-2025-03-16-080011.ips",
         {"widget", CrashReport::Kind::crash, "EXC_BAD_ACCESS · SIGSEGV", "", "? (?)", mac, "macOS 15.3.2 (24D81)",
          {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString text = fixture(c.file);
        const auto report = CrashFile::report(text, mac, home);
        ASSERT_TRUE(report);
        // The payload is the whole file text, so it is cleared before comparing the other fields
        // and is checked on its own below.
        CrashReport withoutPayload = *report;
        withoutPayload.payload.clear();
        EXPECT_EQ(withoutPayload, c.expected);

        // The whole file, but for the user's home folder.
        EXPECT_FALSE(report->payload.contains("mira")) << report->payload.toStdString();
        // JSON may write / as \/, so both spellings of the tilde path are accepted.
        EXPECT_TRUE(report->payload.contains("\"~\\/Applications\\/Quillmere.app\\/Contents\\/")
                    || report->payload.contains("\"~/Applications/Quillmere.app/Contents/"));
        QString restored = report->payload;
        // Putting the home folder back in both spellings must rebuild the file exactly, which
        // proves that nothing but the home folder was changed.
        restored.replace("~\\/", "\\/Users\\/mira\\/").replace("~/", "/Users/mira/");
        EXPECT_EQ(restored, text);
    }
}

TEST(CrashFile, GivesNoReportForWhatIsNoCrashFileOfOurs)
{
    const QString whole = fixture("Quillmere-2025-03-14-101502.ips");
    // Position of the first line end, which splits the header from the body.
    const qsizetype lineEnd = whole.indexOf('\n');
    struct Case {
        const char* name;
        QString text;
    };
    // Half cuts leave invalid JSON. Each of the following must also give nothing: a header with no
    // body, a header or body that is not an object, text after the body, a header naming another
    // program or none, names that are not text, and a body opening 200000 arrays without closing
    // them.
    const Case cases[] = {
        {"cut in the body", whole.left(whole.size() / 2)},
        {"cut in the header", whole.left(lineEnd / 2)},
        {"header only, with its line end", whole.left(lineEnd + 1)},
        {"empty", ""},
        {"plain text", "Process: Quillmere [48213]\nPath: /Applications/Quillmere.app\n"},
        {"binary", QString::fromLatin1("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"header is a list", crashText(json::array({appHeader()}), json::object())},
        {"body is a list", crashText(appHeader(), json::array())},
        {"body followed by more", crashText(appHeader(), json::object()) + "\n{}"},
        {"another program", crashText({{"app_name", "Mailpost"}, {"name", "Quillmere"}}, json::object())},
        {"no name at all", crashText({{"app_version", "1.4.2"}}, json::object())},
        {"names that are not text", crashText({{"app_name", 1}, {"name", json::array({"Quillmere"})}}, json::object())},
        {"deeply nested body", "{\"app_name\":\"Quillmere\"}\n" + QString(200000, '[')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CrashFile::report(c.text, mac, home), std::nullopt);
    }
}

TEST(CrashFile, ReadsTheHeader)
{
    struct Case {
        const char* name;
        json header;
        QString process;
        QString app;
        QString macos;
    };
    // app_name is used first, and name only when app_name is missing or not text. Versions that
    // are missing or not text show as ?, and such an os_version leaves macos empty.
    const Case cases[] = {
        {"full", appHeader(), "app", "1.4.2 (142)", "macOS 14.4.1 (23E224)"},
        {"name without app_name", {{"name", "QuillmereAgent"}, {"build_version", "142"}}, "agent", "? (142)", ""},
        {"app_name not text, name used", {{"app_name", 5}, {"name", "QuillmereWidgetExtension"}}, "widget", "? (?)", ""},
        {"app_name wins over name", {{"app_name", "QuillmereAgent"}, {"name", "Quillmere"}}, "agent", "? (?)", ""},
        {"versions not text",
         {{"app_name", "Quillmere"}, {"app_version", 1.4}, {"build_version", 142}, {"os_version", false}},
         "app", "? (?)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With an empty body, only the header decides these fields, and kind stays crash.
        const auto report = reportOf(c.header, json::object());
        ASSERT_TRUE(report);
        EXPECT_EQ(report->process, c.process);
        EXPECT_EQ(report->app, c.app);
        EXPECT_EQ(report->macos, c.macos);
        EXPECT_EQ(report->mac, mac);
        EXPECT_EQ(report->kind, CrashReport::Kind::crash);
    }
}

TEST(CrashFile, SummarisesTheExceptionTerminationAndMessage)
{
    // 300 characters, so a cut at 160 ends 10 characters into the run of b.
    const QString message300 = QString(150, 'a') + QString(150, 'b');
    // A family emoji is one character made of seven code points.
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // 170 families exceed 160 characters, so the cut must keep whole emoji: 160 times the family's
    // UTF-16 length, not 160 code units.
    QString emojiMessage;
    for (int count = 0; count < 170; ++count)
        emojiMessage += family;

    // Summary joins the exception type, the signal, the termination indicator and the first text
    // in the asi lists with " · ". It skips parts that are missing, empty or not text, and falls
    // back to Crash when nothing is left. An asi entry holding anything but a list of text is
    // ignored entirely.
    const std::vector<BodyCase> cases = {
        {"type and signal", {{"exception", {{"type", "EXC_BAD_ACCESS"}, {"signal", "SIGSEGV"}}}},
         "EXC_BAD_ACCESS · SIGSEGV"},
        {"nothing", json::object(), "Crash"},
        {"empty indicator", {{"termination", {{"indicator", ""}}}}, "Crash"},
        {"indicator only", {{"termination", {{"indicator", "Namespace RUNNINGBOARD, Code 3735883980"}}}},
         "Namespace RUNNINGBOARD, Code 3735883980"},
        {"exception not a map", {{"exception", "EXC_CRASH"}, {"termination", {{"indicator", "Killed: 9"}}}},
         "Killed: 9"},
        {"signal not text", {{"exception", {{"type", "EXC_CRASH"}, {"signal", 6}}}}, "EXC_CRASH"},
        {"long message cut to 160 characters", {{"asi", {{"libswiftCore.dylib", {message300.toStdString()}}}}},
         QString(150, 'a') + QString(10, 'b')},
        {"characters, not code units", {{"asi", {{"libswiftCore.dylib", {emojiMessage.toStdString()}}}}},
         emojiMessage.left(family.size() * 160)},
        {"first message of the joined lists",
         {{"exception", {{"type", "EXC_CRASH"}, {"signal", "SIGABRT"}}},
          {"termination", {{"indicator", "Abort trap: 6"}}},
          {"asi", {{"libsystem_c.dylib", json::array()}, {"libswiftCore.dylib", {"Fatal error", "second"}}}}},
         "EXC_CRASH · SIGABRT · Abort trap: 6 · Fatal error"},
        {"asi with a list of numbers", {{"asi", {{"libswiftCore.dylib", {"text", 3}}}}}, "Crash"},
        {"asi with a text instead of a list", {{"asi", {{"libswiftCore.dylib", "Fatal error"}}}}, "Crash"},
        {"asi of empty lists only", {{"asi", {{"libswiftCore.dylib", json::array()}}}}, "Crash"},
    };
    expectField(cases, &CrashReport::summary);
}

TEST(CrashFile, NamesTheFaultingFrameInOurOwnCode)
{
    // Lives in image 1, the system library, so it is never picked as the program's own frame.
    const json systemFrame = {{"imageIndex", 1}, {"symbol", "__pthread_kill"}, {"imageOffset", 37360}};
    json withTwoThreads = bodyWithFrames(json::array({systemFrame}));
    // Without faultingThread, the first thread marked triggered is used, here the second one.
    withTwoThreads.erase("faultingThread");
    withTwoThreads["threads"].push_back(
        {{"triggered", true}, {"frames", json::array({{{"imageIndex", 0}, {"imageOffset", 255}}})}});
    json triggeredIsText = withTwoThreads;
    // The text "true" does not count, so thread 0 is used, and it holds only a system frame.
    triggeredIsText["threads"][1]["triggered"] = "true";
    json outsideList = bodyWithFrames(json::array({{{"imageIndex", 0}, {"imageOffset", 1}}}));
    // A named faulting thread that does not exist gives an empty frame rather than a fallback to
    // another thread. -1 below behaves the same way.
    outsideList["faultingThread"] = 4;
    json negative = outsideList;
    negative["faultingThread"] = -1;
    json imagesNotMaps = bodyWithFrames(json::array({{{"imageIndex", 0}, {"imageOffset", 1}}}));
    // usedImages entries that are not objects leave no image name, so no frame is named.
    imagesNotMaps["usedImages"] = json::array({"Quillmere"});

    // The first frame in the app's image gives image name · symbol · file:line. Without a symbol
    // or file it gives +0x and the hex offset, so 107188 becomes +0x1a2b4 and 255 becomes +0xff.
    // Frames whose imageIndex lies outside usedImages are skipped.
    const std::vector<BodyCase> cases = {
        {"symbol, file and line",
         bodyWithFrames(json::array({systemFrame,
                                     {{"imageIndex", 0}, {"symbol", "Recorder.step()"},
                                      {"sourceFile", "Recorder.swift"}, {"sourceLine", 87}, {"imageOffset", 20988}}})),
         "Quillmere · Recorder.step() · Recorder.swift:87"},
        {"offset only", bodyWithFrames(json::array({{{"imageIndex", 0}, {"imageOffset", 107188}}})),
         "Quillmere · +0x1a2b4"},
        {"symbol without source",
         bodyWithFrames(json::array({{{"imageIndex", 0}, {"symbol", "main"}, {"imageOffset", 9}}})),
         "Quillmere · main"},
        {"file without line", bodyWithFrames(json::array({{{"imageIndex", 0}, {"sourceFile", "main.swift"}}})),
         "Quillmere · main.swift"},
        {"no offset", bodyWithFrames(json::array({{{"imageIndex", 0}}})), "Quillmere · +0x"},
        {"only system frames", bodyWithFrames(json::array({systemFrame, systemFrame})), ""},
        {"image index outside the list",
         bodyWithFrames(json::array({{{"imageIndex", 7}, {"imageOffset", 1}}, {{"imageIndex", 0}, {"imageOffset", 2}}})),
         "Quillmere · +0x2"},
        {"first triggered thread without a named one", withTwoThreads, "Quillmere · +0xff"},
        {"triggered must be true, else thread 0", triggeredIsText, ""},
        {"named thread outside the list", outsideList, ""},
        {"negative thread", negative, ""},
        {"images not maps", imagesNotMaps, ""},
        {"no threads", {{"usedImages", json::array()}}, ""},
    };
    expectField(cases, &CrashReport::frame);
}

TEST(CrashFile, WritesTheHomeFolderAsATildeAndDropsAPayloadTooLarge)
{
    const json header = appHeader();
    // Dereferences without a check: appHeader makes every text here yield a report.
    const auto payloadOf = [&](const json& body, const QString& homeFolder) {
        return CrashFile::report(crashText(header, body), mac, homeFolder)->payload;
    };
    const json paths = {{"procPath", "/Users/mira/Applications/Quillmere.app"}, {"cwd", "/Users/mira"}};
    // Both the prefixed paths and the bare home folder become ~. An empty home folder leaves the
    // text unchanged.
    EXPECT_EQ(payloadOf(paths, home), crashText(header, {{"procPath", "~/Applications/Quillmere.app"}, {"cwd", "~"}}));
    EXPECT_EQ(payloadOf(paths, ""), crashText(header, paths));

    // Room for the padding so that the whole text has exactly the limit's size
    // once each of the two home folders has become one character.
    const auto paddedBody = [&](qsizetype extra) {
        // fixed is the UTF-8 size of the text once both folders are ~ and the padding is empty.
        // Padding with largestPayload - fixed characters therefore makes the replaced payload
        // exactly largestPayload bytes, and extra = 1 puts it one byte over.
        const qsizetype fixed = crashText(header, {{"a", "~"}, {"b", "~"}, {"pad", ""}}).toUtf8().size();
        return json{{"a", "/Users/mira"}, {"b", "/Users/mira"},
                    {"pad", std::string(CrashFile::largestPayload - fixed + extra, 'x')}};
    };
    EXPECT_EQ(payloadOf(paddedBody(0), home).toUtf8().size(), CrashFile::largestPayload);
    // One byte past the limit empties the payload instead of cutting it short.
    EXPECT_EQ(payloadOf(paddedBody(1), home), "");
    // The report itself still goes out.
    const auto large = CrashFile::report(crashText(header, paddedBody(1)), mac, home);
    ASSERT_TRUE(large);
    // The body has no exception or termination, so the summary is the fallback Crash.
    EXPECT_EQ(large->summary, "Crash");
}

TEST(CrashFile, ReadsOnlyRegularFilesOfBoundedSize)
{
    QTemporaryDir folder;
    const QString crash = folder.filePath("Quillmere-2025-03-14-101502.ips");
    QFile::copy(test::fixturePath("crash/Quillmere-2025-03-14-101502.ips"), crash);
    // A regular file within the limit is returned whole as text.
    EXPECT_EQ(CrashFile::readText(crash), fixture("Quillmere-2025-03-14-101502.ips"));

    const QString link = folder.filePath("QuillmereAgent-2025-03-15-031244.ips");
    ASSERT_TRUE(QFile::link(crash, link));
    const QString pipe = folder.filePath("QuillmereAgent-2025-03-15-031300.ips");
    // Creates a named pipe with mode 0600 under a crash file name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString large = folder.filePath("Quillmere-2025-03-14-101600.ips");
    // One file one byte over largestFile and one exactly at it show that the limit is inclusive.
    test::writeFile(large, QByteArray(CrashFile::largestFile + 1, ' '));
    const QString justRight = folder.filePath("Quillmere-2025-03-14-101700.ips");
    test::writeFile(justRight, QByteArray(CrashFile::largestFile, ' '));

    struct Case {
        const char* name;
        QString path;
    };
    const Case refused[] = {
        {"a link", link},
        {"a pipe, which would block a plain read", pipe},
        {"a folder", folder.path()},
        {"missing", folder.filePath("gone.ips")},
        {"larger than the limit", large},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CrashFile::readText(c.path), std::nullopt);
    }
    // value_or turns a refusal into size 0, which fails the comparison.
    EXPECT_EQ(CrashFile::readText(justRight).value_or("").size(), CrashFile::largestFile);
}

TEST(CrashFile, AFileTooLargeToReadWholeStillGivesItsReportWithoutPayload)
{
    QTemporaryDir folder;
    // A full sourceFile path shows only its last component in frame, main.cpp:12.
    const json frame = {{"imageIndex", 0}, {"symbol", "main"}, {"sourceFile", "/src/main.cpp"}, {"sourceLine", 12}};
    json body = bodyWithFrames(json::array({{{"imageIndex", 1}, {"imageOffset", 1}}, frame}));
    body["exception"] = {{"type", "EXC_BAD_ACCESS"}, {"signal", "SIGSEGV"}};
    body["asi"] = {{"Quillmere", json::array({"index out of range"})}};
    // The same crash with bulk in the places real files carry it, together
    // past the read limit.
    const std::string bulk(CrashFile::largestFile / 4, 'x');
    json huge = body;
    huge["vmSummary"] = bulk;
    huge["exception"]["subtype"] = bulk;
    huge["threads"][0]["frames"][0]["symbol"] = bulk;
    huge["threads"].push_back({{"frames", json::array({{{"symbol", bulk}}})}});
    huge["usedImages"].push_back({{"name", bulk}, {"path", bulk}});

    const auto write = [&](const char* name, const std::string& text) {
        const QString path = folder.filePath(name);
        test::writeFile(path, QByteArray::fromStdString(text));
        return path;
    };
    const auto fileText = [](const json& header, const json& body) { return header.dump() + "\n" + body.dump(); };
    const QString small = write("Quillmere-2025-03-14-101502.ips", fileText(appHeader(), body));
    const QString large = write("Quillmere-2025-03-14-101600.ips", fileText(appHeader(), huge));
    ASSERT_GT(QFileInfo(large).size(), CrashFile::largestFile);

    const CrashReport expected{"app",
                               CrashReport::Kind::crash,
                               "EXC_BAD_ACCESS \u00B7 SIGSEGV \u00B7 index out of range",
                               "Quillmere \u00B7 main \u00B7 main.cpp:12",
                               "1.4.2 (142)",
                               mac,
                               "macOS 14.4.1 (23E224)",
                               crashText(appHeader(), body)};
    EXPECT_EQ(CrashFile::read(small, mac, home), expected);
    CrashReport withoutPayload = expected;
    withoutPayload.payload.clear();
    // Past largestFile, read still fills every field but leaves payload empty.
    EXPECT_EQ(CrashFile::read(large, mac, home), withoutPayload);

    // A large file is refused as a small one is.
    std::string cutText = fileText(appHeader(), huge);
    // Drops the body's closing brace, which leaves the body invalid.
    cutText.pop_back();
    const QString cut = write("Quillmere-2025-03-14-101700.ips", cutText);
    const QString other = write("Mailpost-2025-03-14-101800.ips", fileText({{"app_name", "Mailpost"}}, huge));
    // A body with no header line.
    const QString noLineEnd = write("Quillmere-2025-03-14-101900.ips", huge.dump());
    const QString link = folder.filePath("Quillmere-2025-03-14-102000.ips");
    ASSERT_TRUE(QFile::link(large, link));
    for (const QString& path : {cut, other, noLineEnd, link, folder.filePath("gone.ips")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(CrashFile::read(path, mac, home), std::nullopt);
    }
}

TEST(CrashFile, SurvivesDeeplyNestedValues)
{
    // Valid JSON nested far deeper than any crash file: read without recursion.
    const std::string nested = std::string(100000, '[') + std::string(100000, ']');
    const QString text = QString::fromStdString("{\"app_name\":\"Quillmere\"}\n{\"exception\":" + nested
                                                + ",\"threads\":" + nested + "}");
    const auto report = CrashFile::report(text, mac, home);
    ASSERT_TRUE(report);
    // Neither value has the expected shape, so summary falls back to Crash and frame stays empty.
    EXPECT_EQ(report->summary, "Crash");
    EXPECT_EQ(report->frame, "");
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
