/*
 * Tests DiagnosticsExport::save and versionText. ExportFixture builds the Surroundings callbacks:
 * chooseFile answers with a preset path or none, capture returns a fixed report and counts its
 * calls, reveal runs revealInFileManager on the test's bus with a folder opener that records
 * instead of opening, and showError collects messages. FakeFileManager takes the file manager's
 * bus name and records each ShowItems argument list. The tests check that a cancel does nothing,
 * that a save replaces any old file with sorted, indented JSON and reveals it, that the folder
 * opens when no file manager answers, and that a failed write is reported and not revealed.
 */
#include "DiagnosticsExport.h"
#include "FileManagerReveal.h"

#include "TestSupport/PrivateBus.h"
#include "TestSupport/TestSupport.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// The desktop's file manager on the test's own bus: it notes the items each
// ShowItems call asks it to show.
class FakeFileManager final : public QDBusVirtualObject {
public:
    // Uses a connection of its own, so the service name is owned apart from the fixture's
    // connection.
    explicit FakeFileManager(test::PrivateBus& bus)
        : m_connection(bus.connect())
    {
        m_connection.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), this);
        m_connection.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }
    // Unregisters in the reverse order of the constructor.
    ~FakeFileManager() override
    {
        m_connection.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        m_connection.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    }
    QString introspect(const QString&) const override { return {}; }
    // Accepts only ShowItems with an array of strings plus a string; returning false leaves any
    // other call unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != u"org.freedesktop.FileManager1" || message.member() != u"ShowItems"
            || message.signature() != u"ass")
            return false;
        // m_shown is read through shown() under the same mutex.
        QMutexLocker lock(&m_mutex);
        // The first argument is the list of file URIs to show.
        m_shown.append(qdbus_cast<QStringList>(message.arguments().at(0)));
        // Replies so the caller's call succeeds; the result is whether the reply could be sent.
        return connection.send(message.createReply());
    }
    QList<QStringList> shown() const
    {
        QMutexLocker lock(&m_mutex);
        return m_shown;
    }

private:
    QDBusConnection m_connection;
    mutable QMutex m_mutex;
    QList<QStringList> m_shown;
};

// An export whose save dialog answers as the test says, whose report comes
// from no hardware, and whose reveal goes to the test's bus.
struct ExportFixture {
    ExportFixture() { EXPECT_TRUE(bus.isRunning()); }

    DiagnosticsExport::Surroundings surroundings(std::optional<QString> chosen)
    {
        DiagnosticsExport::Surroundings made;
        // Answers synchronously; std::nullopt plays the user cancelling the save dialog.
        made.chooseFile = [chosen](std::function<void(std::optional<QString>)> answer) { answer(chosen); };
        made.capture = [this](const QString& app) {
            ++captures;
            DiagnosticsReport report;
            report.app = app;
            // A fixed timestamp, so the saved date field can be compared with one exact UTC text.
            report.date = 1'750'000'000;
            report.batteryKeys = {QStringLiteral("CycleCount"), QStringLiteral("AppleRawMaxCapacity")};
            // An error text with slashes, used later to check that slashes are written unescaped.
            report.errors["battery"] = "No battery at /sys/class/power_supply";
            return report;
        };
        // Gives the "2.1 (120)" text that the saved "app" field is expected to hold.
        made.info = {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")},
                     {QStringLiteral("CFBundleVersion"), QStringLiteral("120")}};
        made.reveal = [this](const QString& file) {
            // The opener records the folder and reports success; the completion only counts,
            // whatever its bool says.
            revealInFileManager(
                file, connection,
                [this](const QString& folder) {
                    opened << folder;
                    return true;
                },
                [this](bool) { ++revealed; });
        };
        made.showError = [this](const QString& error) { errors << error; };
        return made;
    }

    // Declared before connection, which is initialised from it.
    test::PrivateBus bus;
    QDBusConnection connection = bus.connect();
    QTemporaryDir folder;
    int captures = 0;
    int revealed = 0;
    QStringList opened;
    QStringList errors;
};

TEST(DiagnosticsExport, TheVersionTextNamesBothVersionsOrAQuestionMark)
{
    struct Case {
        const char* name;
        QVariantMap info;
        const char* text;
    };
    const Case cases[] = {
        {"both", {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")}, {QStringLiteral("CFBundleVersion"), QStringLiteral("120")}}, "2.1 (120)"},
        {"no build", {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")}}, "2.1 (?)"},
        {"a build that is no text", {{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")}, {QStringLiteral("CFBundleVersion"), 120}}, "2.1 (?)"},
        {"nothing", {}, "? (?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DiagnosticsExport::versionText(c.info), QString::fromUtf8(c.text));
    }
}

TEST(DiagnosticsExport, CancellingReadsNothingAndWritesNothing)
{
    ExportFixture f;
    FakeFileManager manager(f.bus);
    DiagnosticsExport::save(f.surroundings(std::nullopt));
    // Waits so that any work still pending could show up before the checks that nothing happened.
    test::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(f.captures, 0);
    EXPECT_TRUE(QDir(f.folder.path()).isEmpty());
    EXPECT_TRUE(manager.shown().isEmpty());
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_TRUE(f.errors.isEmpty());
}

TEST(DiagnosticsExport, SavesTheReportWholeThenShowsItInTheFileManager)
{
    ExportFixture f;
    FakeFileManager manager(f.bus);
    const QString path = f.folder.filePath(QStringLiteral("Quillmere-diagnostics.json"));
    // Saving over an older file replaces it whole.
    test::writeFile(path, QByteArray(100'000, 'x'));
    DiagnosticsExport::save(f.surroundings(path));
    // Reveal is asynchronous; its completion counter marks the end of the save.
    ASSERT_TRUE(test::waitUntil([&f] { return f.revealed == 1; }));
    EXPECT_EQ(f.captures, 1);
    EXPECT_EQ(manager.shown(), QList<QStringList> {QStringList {QUrl::fromLocalFile(path).toString()}});
    // The file manager answered, so the folder opener was not needed.
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_TRUE(f.errors.isEmpty());

    const QByteArray saved = test::readFile(path);
    const auto json = nlohmann::json::parse(saved.toStdString());
    EXPECT_EQ(json.at("app"), "2.1 (120)");
    EXPECT_EQ(json.at("date"), "2025-06-15T15:06:40Z");
    // Keys in order, slashes as they are.
    std::vector<std::string> keys;
    // nlohmann::json keeps object keys sorted, so items() yields them in sorted order.
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    std::vector<std::string> order;
    for (const QByteArray& line : saved.split('\n')) {
        // Top-level keys sit two spaces in, e.g. `  "app": ...`; mid(3, ...) takes the text up to
        // the next quote, "app", while deeper keys are skipped.
        if (line.startsWith("  \""))
            order.push_back(line.mid(3, line.indexOf('"', 3) - 3).toStdString());
    }
    // The file's key order must match the parsed (sorted) order.
    EXPECT_EQ(order, keys);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_TRUE(saved.contains("/sys/class/power_supply"));
    EXPECT_FALSE(saved.contains("\\/"));
    EXPECT_TRUE(saved.contains("\n  \""));
    // Hidden files are listed too, so any temporary file left beside the report would fail this.
    EXPECT_TRUE(QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden) == QStringList {QStringLiteral("Quillmere-diagnostics.json")});
}

TEST(DiagnosticsExport, WithoutAFileManagerItsFolderOpens)
{
    ExportFixture f;
    // No FakeFileManager is created here, so revealing falls back to opening the containing
    // folder.
    const QString path = f.folder.filePath(QStringLiteral("report.json"));
    DiagnosticsExport::save(f.surroundings(path));
    ASSERT_TRUE(test::waitUntil([&f] { return f.revealed == 1; }));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(f.opened, QStringList {f.folder.path()});
}

TEST(DiagnosticsExport, AFailedWriteIsShownAndNothingIsRevealed)
{
    ExportFixture f;
    FakeFileManager manager(f.bus);
    // The parent folder does not exist, so the write must fail.
    const QString path = f.folder.filePath(QStringLiteral("missing folder/report.json"));
    DiagnosticsExport::save(f.surroundings(path));
    test::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(f.errors.size(), 1);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(manager.shown().isEmpty());
    // A failed write never reaches reveal.
    EXPECT_EQ(f.revealed, 0);
}

} // namespace QUILLMERE_UNIT_ID
} // namespace
