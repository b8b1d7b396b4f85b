/*
 * Exercises the alert outbox, which posts each alert as one JSON file in a shared container folder
 * and takes them back in order. The tests cover the Alert JSON form and taking from a missing
 * container without creating it. They also check that file names carry the posting time and an
 * uppercase UUID, so taking returns alerts oldest first. Only regular files of bounded size with
 * lowercase .json names are taken, and a table runs the crash outbox through the same entry rules.
 * A last test posts from two threads while a third takes, checking that nothing is lost or
 * doubled.
 */
#include "QuillmereCore/AlertOutbox.h"
#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Coding.h"
#include "QuillmereCore/CrashOutbox.h"
#include "QuillmereCore/SharedContainer.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <sys/stat.h>

using namespace quillmere;

namespace quillmere {
// Lets gtest print an Alert in failure messages: the title, the first 60 characters of the body,
// and the brief or "no brief".
void PrintTo(const Alert& alert, std::ostream* out)
{
    *out << '{' << alert.title.toStdString() << " | " << alert.body.left(60).toStdString() << " | "
         << (alert.brief ? alert.brief->toStdString() : "no brief") << '}';
}
} // namespace quillmere

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A clock that hands out the given times one after the other.
AlertOutbox::Clock times(std::vector<double> moments)
{
    // The index lives in a shared_ptr so that every copy of the returned clock advances the same
    // position. at() throws if more times are asked for than were given.
    auto next = std::make_shared<std::size_t>(0);
    return [moments = std::move(moments), next] { return moments.at((*next)++); };
}

QStringList entries(const QString& folder)
{
    // Includes hidden, system and dot files, sorted by name, so the check sees every leftover the
    // outbox did not remove.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// One alert with a brief and one without, covering both JSON forms.
const Alert lowBattery{"Battery low", "The battery is at 18%.", "18% left"};
const Alert update{"Update available", "Version 2.1 is ready to install.", std::nullopt};

} // namespace

TEST(Alert, WritesBriefOnlyWhenPresent)
{
    // With no brief, the JSON has no brief key at all rather than a null one.
    EXPECT_EQ(nlohmann::json(update), nlohmann::json::parse(R"({"title":"Update available",
        "body":"Version 2.1 is ready to install."})"));
    EXPECT_EQ(nlohmann::json(lowBattery).at("brief"), "18% left");
    // An explicit null brief still decodes, as no brief.
    EXPECT_EQ(nlohmann::json::parse(R"({"title":"t","body":"b","brief":null})").get<Alert>(),
              (Alert{"t", "b", std::nullopt}));
    // A missing body, a non-string body, a null title, a non-string brief and a top-level array
    // each throw DecodingError.
    for (const char* json : {R"({"title":"t"})", R"({"title":"t","body":3})", R"({"title":null,"body":"b"})",
                             R"({"title":"t","body":"b","brief":1})", R"(["t","b"])"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(nlohmann::json::parse(json).get<Alert>(), DecodingError);
    }
}

TEST(AlertOutbox, TakesNothingFromAMissingFolderAndCreatesNothing)
{
    QTemporaryDir folder;
    const SharedContainer container(folder.filePath("container"));
    // Taking from a container that does not exist yet returns nothing and must not create the
    // folder.
    EXPECT_TRUE(AlertOutbox(container).take().empty());
    EXPECT_FALSE(QFileInfo::exists(container.root()));
}

TEST(AlertOutbox, PostsOneNamedFileEachAndTakesThemOldestFirst)
{
    QTemporaryDir folder;
    const SharedContainer container(folder.filePath("container"));
    // Posted late first: the order comes from the names, not from the listing.
    const AlertOutbox outbox(container, times({1785319384.25, 1785319300.0, 1785319384.2500011}));
    outbox.post(lowBattery);
    outbox.post(update);
    outbox.post(Alert{"Third", "Posted last.", std::nullopt});

    const QStringList names = entries(container.alertOutbox());
    ASSERT_EQ(names.size(), 3);
    // A name is the time with six decimals, a dash, an uppercase UUID and .json. The third time,
    // 1785319384.2500011, formats as 384.250001, so it stays distinct from 384.250000.
    const QRegularExpression form("\\A1785319(300\\.000000|384\\.250000|384\\.250001)-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}"
                                  "-[0-9A-F]{4}-[0-9A-F]{12}\\.json\\z");
    for (const QString& name : names)
        EXPECT_TRUE(form.match(name).hasMatch()) << name.toStdString();
    // The earliest time sorts first, though it was posted second.
    EXPECT_TRUE(names[0].startsWith("1785319300.000000-"));
    // The stored JSON has sorted keys and omits the empty brief.
    EXPECT_EQ(test::readFile(container.alertOutbox() + "/" + names[0]),
              R"({"body":"Version 2.1 is ready to install.","title":"Update available"})");

    const std::vector<Alert> taken = outbox.take();
    // Taken in name order (300.000000, 384.250000, 384.250001), and each file is deleted once
    // read.
    EXPECT_EQ(taken, (std::vector<Alert>{update, lowBattery, Alert{"Third", "Posted last.", std::nullopt}}));
    EXPECT_TRUE(entries(container.alertOutbox()).isEmpty());
    // A second take finds nothing left.
    EXPECT_TRUE(outbox.take().empty());
}

TEST(AlertOutbox, DeletesWhatHoldsNoAlertAndLeavesOtherFilesAlone)
{
    QTemporaryDir folder;
    const SharedContainer container(folder.path());
    const QString outbox = container.alertOutbox();
    AtomicFile::makeFolder(outbox);
    // Files 1 and 2 are named as entries but hold no alert, so they are deleted. Files 4, 5 and 6
    // do not end in lowercase .json and stay, even the valid alert under .JSON.
    test::writeFile(outbox + "/1.000000-A.json", R"({"title":"No body"})");
    test::writeFile(outbox + "/2.000000-B.json", "not JSON at all");
    test::writeFile(outbox + "/3.000000-C.json", R"({"title":"Kept","body":"Read."})");
    test::writeFile(outbox + "/4.000000-D.JSON", R"({"title":"Capitals","body":"Not ours."})");
    test::writeFile(outbox + "/5.000000-E.txt", "notes");
    test::writeFile(outbox + "/6.000000-F.json.tmp", R"({"title":"Half","body":"written"})");

    EXPECT_EQ(AlertOutbox(container).take(), (std::vector<Alert>{Alert{"Kept", "Read.", std::nullopt}}));
    EXPECT_EQ(entries(outbox), QStringList({"4.000000-D.JSON", "5.000000-E.txt", "6.000000-F.json.tmp"}));
}

TEST(AlertOutbox, NeverReadsWhatIsNoAlertFile)
{
    QTemporaryDir folder;
    const SharedContainer container(folder.path());
    const QString outbox = container.alertOutbox();
    AtomicFile::makeFolder(outbox);
    const QByteArray valid = R"({"title":"Elsewhere","body":"Outside the outbox."})";
    test::writeFile(folder.filePath("elsewhere.json"), valid);
    // A link to a valid alert outside the outbox is neither followed nor deleted, and its target
    // is checked unchanged below.
    ASSERT_TRUE(QFile::link(folder.filePath("elsewhere.json"), outbox + "/1.000000-LINK.json"));
    ASSERT_TRUE(QDir().mkpath(outbox + "/2.000000-FOLDER.json"));
    // Opening a pipe for reading would wait for a writer forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(outbox + "/3.000000-PIPE.json").constData(), 0600), 0);
    // Larger than any alert, though it is one.
    const QByteArray huge = R"({"title":"Huge","body":")" + QByteArray(AlertOutbox::largestAlertFile, 'x') + R"("})";
    // This file exceeds largestAlertFile, so it is deleted without being parsed; the link, folder
    // and pipe stay.
    test::writeFile(outbox + "/4.000000-HUGE.json", huge);
    // Close to the limit is still an alert.
    const QString longBody(AlertOutbox::largestAlertFile - 100, QLatin1Char('y'));
    // The body is 100 characters under the limit, and the short JSON wrapping around it keeps the
    // file within largestAlertFile.
    test::writeFile(outbox + "/5.000000-LARGE.json",
                    QByteArray::fromStdString(nlohmann::json(Alert{"Large", longBody, std::nullopt}).dump()));

    EXPECT_EQ(AlertOutbox(container).take(), (std::vector<Alert>{Alert{"Large", longBody, std::nullopt}}));
    EXPECT_EQ(entries(outbox), QStringList({"1.000000-LINK.json", "2.000000-FOLDER.json", "3.000000-PIPE.json"}));
    EXPECT_EQ(test::readFile(folder.filePath("elsewhere.json")), valid);
}

// Both outboxes take entries by one rule; only what a valid entry holds differs.
TEST(Outboxes, TakeOnlyRegularFilesOfBoundedSizeNamedAsEntries)
{
    // Each row gives an outbox's name, a valid entry's bytes, its size limit, its folder, and a
    // call that takes and counts entries.
    struct Outbox {
        const char* name;
        QByteArray valid;
        qint64 limit;
        QString folder;
        std::function<std::size_t()> take;
    };
    QTemporaryDir root;
    const SharedContainer container(root.path());
    const AlertOutbox alerts(container);
    const CrashOutbox crashes(container, "agent");
    const CrashReport report{"agent", CrashReport::Kind::crash, "Crash", "", "1.4.2 (142)", "Mac", "", ""};
    const Outbox outboxes[] = {
        {"alerts", QByteArray::fromStdString(nlohmann::json(update).dump()), AlertOutbox::largestAlertFile,
         alerts.folder(), [&] { return alerts.take().size(); }},
        {"crashes", QByteArray::fromStdString(nlohmann::json(report).dump()), CrashOutbox::largestReportFile,
         crashes.folder(), [&] { return crashes.pending().size(); }},
    };
    for (const auto& outbox : outboxes) {
        SCOPED_TRACE(outbox.name);
        const QString& folder = outbox.folder;
        AtomicFile::makeFolder(folder);
        test::writeFile(folder + "/1-GOOD.json", outbox.valid);
        // A hidden name without an extension is no entry, whatever it holds.
        test::writeFile(folder + "/.json", outbox.valid);
        // A valid entry outside the folder, reachable only through the link below.
        test::writeFile(root.filePath(QString(outbox.name) + ".json"), outbox.valid);
        ASSERT_TRUE(QFile::link(root.filePath(QString(outbox.name) + ".json"), folder + "/2-LINK.json"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/3-PIPE.json").constData(), 0600), 0);
        ASSERT_TRUE(QDir().mkpath(folder + "/4-FOLDER.json"));
        // Valid, but larger than any entry: deleted unread.
        QByteArray huge = outbox.valid;
        // Inserting limit spaces after the opening brace keeps the JSON valid but pushes the file
        // past the limit.
        huge.insert(1, QByteArray(outbox.limit, ' '));
        test::writeFile(folder + "/5-HUGE.json", huge);

        // Only 1-GOOD.json counts as taken.
        EXPECT_EQ(outbox.take(), 1u);
        const QStringList left = entries(folder);
        EXPECT_TRUE(left.contains(".json"));
        EXPECT_TRUE(left.contains("2-LINK.json"));
        EXPECT_TRUE(left.contains("3-PIPE.json"));
        EXPECT_TRUE(left.contains("4-FOLDER.json"));
        // The oversized file is gone, while the hidden name, link, pipe and folder remain.
        EXPECT_FALSE(left.contains("5-HUGE.json"));
    }
}

TEST(AlertOutbox, LosesNoAlertPostedWhileAnotherProgramTakes)
{
    QTemporaryDir folder;
    const SharedContainer container(folder.path());
    constexpr int perPoster = 150;
    // Counts the posters still posting; the taker loops until both have finished.
    std::atomic<int> postersRunning = 2;
    const auto poster = [&](const char* who) {
        // Each poster uses its own outbox on the same container, as a separate program would.
        const AlertOutbox outbox(container);
        for (int i = 0; i < perPoster; ++i)
            outbox.post(Alert{QString::fromLatin1(who), QString::number(i), std::nullopt});
        --postersRunning;
    };
    std::vector<Alert> taken;
    std::thread agent(poster, "agent");
    std::thread other(poster, "other");
    {
        const AlertOutbox application(container);
        // Takes repeatedly while posting goes on, so takes overlap with files still being written.
        while (postersRunning > 0) {
            for (Alert& alert : application.take())
                taken.push_back(std::move(alert));
        }
        // One final take after both posters finish collects anything posted after the loop's last
        // pass.
        for (Alert& alert : application.take())
            taken.push_back(std::move(alert));
    }
    agent.join();
    other.join();

    // 150 alerts from each of the two posters, 300 in all.
    ASSERT_EQ(taken.size(), 2u * perPoster);
    // Each poster's alerts arrive once each, in the order it posted them.
    for (const char* who : {"agent", "other"}) {
        int next = 0;
        for (const Alert& alert : taken) {
            if (alert.title == who) {
                EXPECT_EQ(alert.body, QString::number(next++)) << who;
            }
        }
        EXPECT_EQ(next, perPoster) << who;
    }
    // Nothing is left behind, not even a half-written file.
    EXPECT_TRUE(entries(container.alertOutbox()).isEmpty());
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
