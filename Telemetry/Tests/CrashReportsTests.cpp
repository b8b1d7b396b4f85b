/*
 * Tests crash reporting against a local HTTPS server: which upload answers remove a report, upload
 * order and one-at-a-time sending, how delivered diagnostics become outbox reports, summary
 * rounding, the sharing switch, and scanning a crash-file folder with its watermark. The fixture
 * starts CrashReports with a fake diagnostic source that hands the test its subscriber, a fake
 * analytics client, a fixed wall clock and the test server. The server's handler answers from a
 * queue of statuses set by answer, and can hold back the first request on a semaphore so a test
 * can act while an upload is in flight.
 */
#include "Telemetry/CrashReports.h"
#include "Telemetry/Tests/Support/FakeAnalyticsClient.h"
#include "Telemetry/Tests/Support/TestHttpsServer.h"
#include "Telemetry/Tests/Support/TestSettings.h"

#include "TestSupport/TestSupport.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::TestHttpsServer;

namespace {

constexpr double day = 86400;

// Hands the test the subscriber, so that it can deliver payloads.
class FakeDiagnosticSource final : public DiagnosticSource {
public:
    // slot must outlive the source; subscribe writes into it, so tests deliver payloads by calling
    // the stored subscriber themselves.
    explicit FakeDiagnosticSource(Subscriber* slot)
        : m_slot(slot)
    {
    }
    void subscribe(Subscriber subscriber) override { *m_slot = std::move(subscriber); }

private:
    Subscriber* m_slot;
};

CrashReport sampleReport(const QString& summary)
{
    // Every field but the summary is fixed, so reports made here differ only in their summary.
    return {QStringLiteral("agent"), CrashReport::Kind::crash, summary, QString(), QStringLiteral("1.4 (14)"),
            QStringLiteral("MacBook Air"), QStringLiteral("14.5"), QString()};
}

QByteArray crashFileText(const char* executable)
{
    // Two JSON lines, a header with the executable and its versions, then the exception; the scan
    // tests expect summaries such as "EXC_CRASH · SIG10" made from its type and signal.
    return QByteArray(R"({"app_name":")") + executable
        + R"(","app_version":"1.4","build_version":"14","os_version":"macOS 14.5"})" "\n"
          R"({"exception":{"type":"EXC_CRASH","signal":"SIGABRT"}})";
}

void setModified(const QString& path, double seconds)
{
    // The first entry sets the access time, the second the modification time with its fraction in
    // nanoseconds: 100.25 gives 100 s and 250000000 ns.
    const timespec times[2] = {{static_cast<time_t>(seconds), 0},
                               {static_cast<time_t>(seconds),
                                static_cast<long>((seconds - std::floor(seconds)) * 1e9)}};
    // An ASSERT in a void helper ends only this helper; the calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class CrashReportsTest : public ::testing::Test {
protected:
    CrashReportsTest()
        : server([this](const TestHttpsServer::Request& request) {
            QMutexLocker lock(&mutex);
            // Each request takes the next queued status; once the queue is empty every answer is
            // later, 200 unless answer changed it.
            const int status = statuses.empty() ? later : statuses.front();
            if (!statuses.empty())
                statuses.erase(statuses.begin());
            // Only the first request is held: the mutex is released before blocking so answer and
            // later requests are not stuck behind it, and arrived tells the test the request is
            // in.
            if (hold && holdFirst) {
                holdFirst = false;
                lock.unlock();
                arrived.release();
                hold->acquire();
            }
            return TestHttpsServer::Reply {status, request.path};
        })
    {
    }

    // The wall clock returns now, against which the scan tests set file times; the fake diagnostic
    // source writes its subscriber into deliver.
    std::unique_ptr<CrashReports> start(const QString& process = QStringLiteral("agent"))
    {
        CrashReports::Services services;
        services.diagnostics = std::make_unique<FakeDiagnosticSource>(&deliver);
        services.analytics = analytics;
        services.macName = [] { return QStringLiteral("MacBook Air"); };
        services.https = HttpsClient(LogCategory::crashReports, TestHttpsServer::clientConfiguration());
        services.endpoint = server.url(QStringLiteral("/api/crash"));
        services.home = QStringLiteral("/home/ahmed");
        services.wallClock = [this] { return now; };
        auto reports = CrashReports::start(container, process, settings(), std::move(services));
        reports->waitForDone(); // the upload at start
        return reports;
    }

    SettingsStore settings() const { return test::settingsStore(container); }
    void setSharing(bool on) { test::saveSettings(container, on); }
    void answer(std::vector<int> first, int then)
    {
        QMutexLocker lock(&mutex);
        statuses = std::move(first);
        later = then;
    }

    QStringList pendingSummaries() const
    {
        QStringList summaries;
        for (const auto& entry : CrashOutbox(container, QStringLiteral("agent")).pending())
            summaries.append(entry.report.summary);
        return summaries;
    }
    QStringList uploadedSummaries() const
    {
        QStringList summaries;
        for (const auto& request : server.requests())
            summaries.append(QString::fromStdString(nlohmann::json::parse(request.body.toStdString())["summary"]));
        return summaries;
    }

    QTemporaryDir folder;
    SharedContainer container {folder.filePath(QStringLiteral("container"))};
    QString crashFolder = folder.filePath(QStringLiteral("DiagnosticReports"));
    std::shared_ptr<test::FakeAnalyticsClient> analytics = std::make_shared<test::FakeAnalyticsClient>();
    DiagnosticSource::Subscriber deliver;
    // A fixed wall-clock time in seconds; file times and the expected watermarks are computed from
    // it.
    double now = 1'750'000'000;

    QMutex mutex;
    std::vector<int> statuses;
    int later = 200;
    QSemaphore* hold = nullptr;
    // Cleared by the first request held, so later ones pass straight through.
    bool holdFirst = true;
    QSemaphore arrived;
    TestHttpsServer server;
};

// One measure fills every field, with sampledSeconds twice it, so a summary shows which diagnostic
// it came from: 3 gives "Hang 3.0 s", 10 gives "CPU 10 s in 20 s".
Diagnostic diagnostic(double measure)
{
    Diagnostic made;
    made.applicationBuildVersion = QStringLiteral("14");
    made.osVersion = QStringLiteral("macOS 14.5 (23F79)");
    made.json = R"({"diagnosticMetaData":{"appVersion":"1.4"}})";
    made.hangSeconds = measure;
    made.cpuSeconds = measure;
    made.sampledSeconds = 2 * measure;
    made.writtenMegabytes = measure;
    return made;
}

} // namespace

TEST_F(CrashReportsTest, UploadAnswersThatEndAReportGoOnAndOthersStop)
{
    struct Case {
        int status;
        bool goesOn;
    };
    // Answers that end a report remove it and let the upload go on to the next; the others stop at
    // the first report and keep all three.
    const Case cases[] = {{200, true}, {400, true}, {413, true}, {415, true},
                          {500, false}, {404, false}, {401, false}, {302, false}};
    const auto reports = start();
    const CrashOutbox outbox(container, QStringLiteral("agent"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The outbox is emptied first so each case starts from the same three reports.
        for (const auto& entry : outbox.pending())
            outbox.remove(entry.file);
        for (const char* summary : {"first", "second", "third"})
            outbox.add(sampleReport(QString::fromLatin1(summary)));
        const std::size_t before = server.requests().size();
        // Only the first request gets the case's status; any after it get 200.
        answer({c.status}, 200);
        reports->sendPending();
        // Three requests when the first answer lets the upload continue, otherwise one.
        EXPECT_EQ(server.requests().size() - before, c.goesOn ? 3u : 1u);
        const QStringList all {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
        EXPECT_EQ(pendingSummaries(), c.goesOn ? QStringList() : all);
    }
}

TEST_F(CrashReportsTest, UploadsOneReportPerRequestOldestFirst)
{
    const CrashOutbox outbox(container, QStringLiteral("agent"));
    outbox.add(sampleReport(QStringLiteral("older")));
    outbox.add(sampleReport(QStringLiteral("newer")));
    const auto reports = start(); // uploads at start
    // Reports go in the order they were added, one request each.
    EXPECT_EQ(uploadedSummaries(), (QStringList {QStringLiteral("older"), QStringLiteral("newer")}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/crash");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "Quillmere/1.4 (14)");
    EXPECT_EQ(nlohmann::json::parse(requests[0].body.toStdString()).get<CrashReport>(),
              sampleReport(QStringLiteral("older")));
    EXPECT_TRUE(outbox.pending().empty());
}

TEST_F(CrashReportsTest, AnUnreachableServiceKeepsEveryReport)
{
    const CrashOutbox outbox(container, QStringLiteral("agent"));
    outbox.add(sampleReport(QStringLiteral("kept")));
    CrashReports::Services services;
    // A port nobody listens on: the connection is refused.
    QTcpServer closed;
    // Listening and closing at once gives a local port with no listener, so the connection is
    // refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    services.https = HttpsClient(LogCategory::crashReports, TestHttpsServer::clientConfiguration());
    services.endpoint = QUrl(QStringLiteral("https://127.0.0.1:%1/api/crash").arg(port));
    // These services have no diagnostic source or analytics client; only the upload path is
    // exercised.
    const auto unreachable = CrashReports::start(container, QStringLiteral("agent"), settings(), std::move(services));
    unreachable->waitForDone();
    unreachable->sendPending();
    // A refused connection brings no answer, and the report stays in the outbox.
    EXPECT_EQ(pendingSummaries(), QStringList {QStringLiteral("kept")});
}

TEST_F(CrashReportsTest, TwoUploadsAtOnceSendOneAtATime)
{
    const auto reports = start();
    const CrashOutbox outbox(container, QStringLiteral("agent"));
    for (const char* summary : {"first", "second", "third"})
        outbox.add(sampleReport(QString::fromLatin1(summary)));

    QSemaphore release;
    {
        QMutexLocker lock(&mutex);
        hold = &release;
    }
    // The first upload runs on another thread and blocks in the server handler until release is
    // released.
    std::unique_ptr<QThread> uploading(QThread::create([&reports] { reports->sendPending(); }));
    uploading->start();
    ASSERT_TRUE(arrived.tryAcquire(1, 30'000)); // the first report is on its way, its answer held back

    reports->sendPending(); // returns at once: an upload runs
    // Only the held request has reached the server; the second call added none.
    EXPECT_EQ(server.requests().size(), 1u);

    release.release();
    ASSERT_TRUE(uploading->wait(30'000));
    // Each report went once, in order: the second upload sent nothing.
    EXPECT_EQ(uploadedSummaries(),
              (QStringList {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_TRUE(outbox.pending().empty());
}

TEST_F(CrashReportsTest, KeepsTenDiagnosticsOfAPayloadHangsFirst)
{
    answer({}, 503); // nothing leaves the outbox
    const auto reports = start();
    DiagnosticPayload payload;
    // Twelve diagnostics, four of each kind; only ten become reports, hangs first, then processor,
    // then disk writes, so two disk writes are dropped.
    for (int i = 1; i <= 4; ++i) {
        payload.hangs.push_back(diagnostic(i));
        payload.cpuExceptions.push_back(diagnostic(10 * i));
        payload.diskWriteExceptions.push_back(diagnostic(100 * i));
    }
    deliver({payload});
    reports->waitForDone();

    // Hangs show one decimal, CPU its sampled time beside it, disk writes whole megabytes.
    EXPECT_EQ(pendingSummaries(),
              (QStringList {"Hang 1.0 s", "Hang 2.0 s", "Hang 3.0 s", "Hang 4.0 s", "CPU 10 s in 20 s",
                            "CPU 20 s in 40 s", "CPU 30 s in 60 s", "CPU 40 s in 80 s", "Disk writes 100 MB",
                            "Disk writes 200 MB"}));
    const auto pending = CrashOutbox(container, QStringLiteral("agent")).pending();
    const CrashReport& first = pending.front().report;
    EXPECT_EQ(first.process, QStringLiteral("agent"));
    EXPECT_EQ(first.kind, CrashReport::Kind::hang);
    EXPECT_EQ(first.app, QStringLiteral("1.4 (14)"));
    EXPECT_EQ(first.mac, QStringLiteral("MacBook Air"));
    EXPECT_EQ(first.macos, QStringLiteral("macOS 14.5 (23F79)"));
    // The diagnostic's JSON is kept as the report's payload when it is small enough.
    EXPECT_EQ(first.payload, QStringLiteral(R"({"diagnosticMetaData":{"appVersion":"1.4"}})"));
    // The delivery started an upload, which the service turned away.
    EXPECT_GE(server.requests().size(), 1u);
}

TEST_F(CrashReportsTest, ADiagnosticWithoutItsVersionOrTooLargeStillGivesAReport)
{
    answer({}, 503);
    const auto reports = start();
    Diagnostic unnamed = diagnostic(1);
    // Metadata without appVersion: the report's app becomes "? (14)", with only the build known.
    unnamed.json = R"({"diagnosticMetaData":{}})";
    Diagnostic large = diagnostic(2);
    // More than 400000 bytes of JSON: the report is still filed, with an empty payload.
    large.json = R"({"diagnosticMetaData":{"appVersion":"1.4"},"pad":")" + QByteArray(400'000, 'x') + "\"}";
    deliver({DiagnosticPayload {{unnamed, large}, {}, {}}});
    reports->waitForDone();
    const auto pending = CrashOutbox(container, QStringLiteral("agent")).pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].report.app, QStringLiteral("? (14)"));
    EXPECT_EQ(pending[1].report.app, QStringLiteral("1.4 (14)"));
    EXPECT_EQ(pending[1].report.payload, QString());
}

TEST(CrashReportsSummary, RoundsAsItsFormatSays)
{
    struct Case {
        CrashReport::Kind kind;
        double measure;
        const char* expected;
    };
    // 90.5 is also a tie and gives 90; the CPU summary adds the sampled seconds, here 2 × 90.5 =
    // 181, and disk writes round to whole megabytes.
    const Case cases[] = {
        {CrashReport::Kind::hang, 12.34, "Hang 12.3 s"},
        {CrashReport::Kind::hang, 0.25, "Hang 0.2 s"}, // a tie rounds to the even digit
        {CrashReport::Kind::cpu, 90.5, "CPU 90 s in 181 s"},
        {CrashReport::Kind::diskWrites, 1073.7, "Disk writes 1074 MB"},
    };
    // One Diagnostic sets all four measures, so the same value serves whichever kind is
    // summarised.
    for (const auto& c : cases) {
        Diagnostic measured;
        measured.hangSeconds = c.measure;
        measured.cpuSeconds = c.measure;
        measured.sampledSeconds = 2 * c.measure;
        measured.writtenMegabytes = c.measure;
        EXPECT_EQ(CrashReports::summary(c.kind, measured), QString::fromLatin1(c.expected));
    }
}

TEST_F(CrashReportsTest, WithSharingOffNothingIsKeptReadOrSent)
{
    const CrashOutbox outbox(container, QStringLiteral("agent"));
    outbox.add(sampleReport(QStringLiteral("waiting")));
    // Saved after the report was queued, so the outbox already holds one report when sharing goes
    // off.
    setSharing(false);
    const auto reports = start();
    deliver({DiagnosticPayload {{diagnostic(1)}, {}, {}}});
    // A crash file a minute old that a scan would otherwise file; here it must stay unread and no
    // watermark be written.
    test::writeFile(crashFolder + QStringLiteral("/QuillmereAgent-2025-06-15-120000.ips"), crashFileText("QuillmereAgent"));
    setModified(crashFolder + QStringLiteral("/QuillmereAgent-2025-06-15-120000.ips"), now - 60);
    reports->collectCrashFiles(crashFolder);
    reports->sendPending();
    reports->waitForDone();
    // With sharing off the delivered diagnostic is not kept, the older report stays unsent, no
    // watermark file appears and no signal goes out.
    EXPECT_EQ(pendingSummaries(), QStringList {QStringLiteral("waiting")});
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(QFile::exists(reports->watermarkFile()));
    EXPECT_TRUE(analytics->names().isEmpty());
}

TEST_F(CrashReportsTest, ScanFilesTheNewestTwentyAndMovesTheWatermark)
{
    answer({}, 503);
    const auto reports = start();
    // 30 crash files of the agent, a second apart, the newest a minute ago.
    const double oldest = now - 60 - 29 + 0.25;
    for (int i = 0; i < 30; ++i) {
        const QString path = crashFolder + QStringLiteral("/QuillmereAgent-%1.ips").arg(i, 2, 10, QLatin1Char('0'));
        QByteArray text = crashFileText("QuillmereAgent");
        // Each file gets its own signal, so its summary shows which file was filed.
        text.replace("SIGABRT", "SIG" + QByteArray::number(i));
        test::writeFile(path, text);
        setModified(path, oldest + i);
    }
    reports->collectCrashFiles(crashFolder);

    QStringList expected;
    // Only files 10 to 29, the twenty newest, are filed; the ten older ones are passed over.
    for (int i = 10; i < 30; ++i)
        expected.append(QStringLiteral("EXC_CRASH \u00B7 SIG%1").arg(i));
    EXPECT_EQ(pendingSummaries(), expected);
    // The watermark is the newest file's modification time with its fraction kept.
    EXPECT_EQ(test::readFile(reports->watermarkFile()), "1749999940.25");

    // Nothing newer: the next scan files nothing, also not the ten older ones.
    reports->collectCrashFiles(crashFolder);
    EXPECT_EQ(pendingSummaries().size(), 20);
}

TEST_F(CrashReportsTest, ScanPassesUnreadableFilesAndIgnoresOthers)
{
    answer({}, 503);
    const auto reports = start();
    const auto place = [this](const QString& name, const QByteArray& text, double at) {
        test::writeFile(crashFolder + QLatin1Char('/') + name, text);
        setModified(crashFolder + QLatin1Char('/') + name, at);
    };
    // The first scan looks back more than six days but not eight, so this file is skipped while
    // the extension's file below is read.
    place(QStringLiteral("Quillmere-old.ips"), crashFileText("Quillmere"), now - 8 * day); // before the first look-back
    // The widget extension's file is filed under process "widget".
    place(QStringLiteral("QuillmereWidgetExtension-a.ips"), crashFileText("QuillmereWidgetExtension"), now - 6 * day);
    place(QStringLiteral("Mailpost-a.ips"), crashFileText("Quillmere"), now - 100);           // another program
    place(QStringLiteral("Quillmere-a.crash"), crashFileText("Quillmere"), now - 100);        // not ".ips"
    // Newest of all and unreadable: no report, yet its time still moves the watermark to now − 50.
    place(QStringLiteral("QuillmereAgent-garbled.ips"), "not a crash file", now - 50);        // newest, unreadable
    const QString pipe = crashFolder + QStringLiteral("/QuillmereAgent-pipe.ips");             // no regular file
    // A FIFO is not a regular file; the scan must pass it, and opening one for reading would wait
    // for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    setModified(pipe, now - 70);

    reports->collectCrashFiles(crashFolder);
    const auto pending = CrashOutbox(container, QStringLiteral("agent")).pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].report.process, QStringLiteral("widget"));
    // now − 50 is whole, so it is written with no decimals: 1749999950.
    EXPECT_EQ(test::readFile(reports->watermarkFile()), QByteArray::number(now - 50, 'f', 0));

    // A file at exactly the watermark's time is not read again; a later one is.
    place(QStringLiteral("Quillmere-same.ips"), crashFileText("Quillmere"), now - 50);
    place(QStringLiteral("Quillmere-later.ips"), crashFileText("Quillmere"), now - 40);
    reports->collectCrashFiles(crashFolder);
    const auto after = CrashOutbox(container, QStringLiteral("agent")).pending();
    ASSERT_EQ(after.size(), 2u);
    // The later file, named for the main program, is filed as process "app" with the version and
    // build from its header.
    EXPECT_EQ(after[1].report.process, QStringLiteral("app"));
    EXPECT_EQ(after[1].report.app, QStringLiteral("1.4 (14)"));
}

TEST_F(CrashReportsTest, SignalsEachKeptReportWhenStartedAndSharing)
{
    answer({}, 503);
    // Started before CrashReports so kept reports are signalled; the fake records each signal's
    // name and parameters.
    analytics->start({});
    const auto reports = start();
    deliver({DiagnosticPayload {{diagnostic(3)}, {}, {diagnostic(5)}}});
    reports->waitForDone();
    // One signal per kept report, named by its kind, carrying the report's process, summary and
    // build.
    ASSERT_EQ(analytics->names(), (QStringList {"Diagnostic.hang", "Diagnostic.diskWrites"}));
    EXPECT_EQ(analytics->sent[0].second, (SignalParameters {{"process", "agent"},
                                                            {"summary", "Hang 3.0 s"},
                                                            {"build", "1.4 (14)"}}));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
