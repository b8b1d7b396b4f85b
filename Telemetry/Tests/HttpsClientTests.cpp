/*
 * Checks HttpsClient end to end. Most tests run the build's transfer tool against a local
 * TestHttpsServer, whose handler picks each reply and which records every request it reads, so a
 * test can compare what the client sent with what came back. The remaining tests swap in a shell
 * script written by FakeTool, so each way the tool can misbehave (bad JSON, odd exit status, a
 * signal, overrunning its deadline) must surface as a TransferError with a telling message. Most
 * sends build a fresh client from a TransferSetup, so no client state carries between calls.
 */
#include "Telemetry/HttpsClient.h"
#include "Telemetry/TransferProtocol.h"
#include "Telemetry/Tests/Support/TestHttpsServer.h"

#include "TestSupport/LogCapture.h"

#include <QSemaphore>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::TestHttpsServer;

namespace {

// A client logging under the updates category, with the test server's setup, which trusts the
// tests' certificate authority besides the system's.
HttpsClient trustingTestAuthority()
{
    return HttpsClient(LogCategory::updates, TestHttpsServer::clientConfiguration());
}

} // namespace

TEST(HttpsClient, SendsTheRequestAndReturnsTheAnswerOfAnyStatus)
{
    // Answers 404 only for /missing, and otherwise echoes the body with a prefix, so the test sees
    // the body reached the server unchanged.
    TestHttpsServer server([](const TestHttpsServer::Request& request) {
        return TestHttpsServer::Reply {request.path == "/missing" ? 404 : 200, "echo:" + request.body};
    });
    HttpsRequest request;
    request.url = server.url(QStringLiteral("/api/crash"));
    request.method = "POST";
    request.headers = {{"Content-Type", QStringLiteral("application/json")},
                       {"User-Agent", QStringLiteral("Quillmere/7")}};
    request.body = R"({"a":1})";
    const HttpsAnswer answer = trustingTestAuthority().send(request);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, R"(echo:{"a":1})");

    // Exactly one recorded request shows the client sent nothing extra before or after the real
    // one.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& received = requests.front();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, "/api/crash");
    // The server lower-cases header names, so lookups use lower case whatever case the client
    // sent.
    EXPECT_EQ(received.headers.at("user-agent"), "Quillmere/7");
    EXPECT_EQ(received.headers.at("content-type"), "application/json");

    // The same request is reused with only the path changed; a 404 comes back as an answer, not a
    // TransferError.
    request.url = server.url(QStringLiteral("/missing"));
    EXPECT_EQ(trustingTestAuthority().send(request).status, 404);
}

// The network stack resends a request by itself when a connection closes
// before the answer was read: a report must reach the server once, and a
// request have one outcome.
TEST(HttpsClient, SendsEachRequestOnce)
{
    // Atomic because the handler reads it on the server's thread while the test changes it between
    // sends.
    std::atomic<int> status {200};
    TestHttpsServer server([&](const TestHttpsServer::Request&) { return TestHttpsServer::Reply {status, "ok"}; });
    HttpsRequest request;
    request.url = server.url(QStringLiteral("/api/crash"));
    request.method = "POST";
    request.body = R"({"a":1})";
    // Answered, then the connection closed, again and again.
    for (int sent = 1; sent <= 10; ++sent) {
        EXPECT_EQ(trustingTestAuthority().send(request).status, 200);
        // After the n-th send the server holds exactly n requests, so a connection closed after an
        // answer caused no resend.
        EXPECT_EQ(server.requests().size(), std::size_t(sent));
    }
    // Closed without an answer: a failure, not a second try.
    status = 0;
    EXPECT_THROW(trustingTestAuthority().send(request), TransferError);
    // Eleven, not twelve: the failed send reached the server once and was not tried again.
    EXPECT_EQ(server.requests().size(), 11u);
}

TEST(HttpsClient, RefusesAndLogsEveryAddressThatIsNotHttps)
{
    // Plain HTTP, another scheme, https with no host, and a relative path; each must be refused.
    for (const char* address : {"http://127.0.0.1:9/feed.xml", "ftp://example.org/feed", "https:///feed", "feed.xml"}) {
        SCOPED_TRACE(address);
        test::LogCapture log;
        HttpsRequest request;
        request.url = QUrl(QString::fromLatin1(address));
        EXPECT_THROW(trustingTestAuthority().send(request), TransferError);
        // Exactly one log line per refusal, starting with the updates category's name.
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages().front().startsWith(QStringLiteral("app.quillmere.Quillmere.updates: Refused ")))
            << log.messages().front().toStdString();
    }
}

// Without the tests' authority among the trusted ones the server's
// certificate does not pass, so nothing is sent.
TEST(HttpsClient, RejectsAServerWhoseCertificateIsNotTrusted)
{
    TestHttpsServer server([](const TestHttpsServer::Request&) { return TestHttpsServer::Reply {200, "secret"}; });
    HttpsRequest request;
    request.url = server.url(QStringLiteral("/feed.xml"));
    // Names a tool but no authorities file, so only the system's authorities are trusted.
    TransferSetup systemAuthoritiesOnly;
    systemAuthoritiesOnly.tool = TestHttpsServer::transferTool();
    EXPECT_THROW(HttpsClient(LogCategory::updates, systemAuthoritiesOnly).send(request), TransferError);
    // No recorded request shows the connection failed before any request was written.
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpsClient, RefusesAnAnswerLargerThanAllowed)
{
    TestHttpsServer server([](const TestHttpsServer::Request& request) {
        // Bodies of 100,000 and 100,001 bytes bracket the limit: the first equals largestAnswer
        // and must pass, the second is one byte over and must fail.
        return TestHttpsServer::Reply {200, QByteArray(request.path == "/large" ? 100'001 : 100'000, 'x')};
    });
    HttpsRequest request;
    request.largestAnswer = 100'000;
    request.url = server.url(QStringLiteral("/fits"));
    EXPECT_EQ(trustingTestAuthority().send(request).body.size(), 100'000);
    request.url = server.url(QStringLiteral("/large"));
    EXPECT_THROW(trustingTestAuthority().send(request), TransferError);
}

TEST(HttpsClient, HeaderValuesLoseControlCharactersAndLineSeparators)
{
    // CR and LF are dropped without a replacement, so the would-be second header stays part of the
    // same value.
    EXPECT_EQ(HttpsClient::headerValue(QStringLiteral("Quillmere/1 (Mac\r\nX-Evil: 1)")), "Quillmere/1 (MacX-Evil: 1)");
    // Tab, DEL, U+2028 and U+0085 are removed as well, leaving only the letters.
    EXPECT_EQ(HttpsClient::headerValue(QStringLiteral("a\tb\x7F" "c\u2028d\u0085e")), "abcde");
    // Non-ASCII text with no control characters survives, encoded as UTF-8.
    EXPECT_EQ(HttpsClient::headerValue(QStringLiteral("Ahmed’s MacBook Air")), QStringLiteral("Ahmed’s MacBook Air").toUtf8());

    TestHttpsServer server([](const TestHttpsServer::Request&) { return TestHttpsServer::Reply {}; });
    HttpsRequest request;
    request.url = server.url(QStringLiteral("/"));
    request.headers = {{"User-Agent", QStringLiteral("Quillmere/1\r\nX-Injected: yes")}};
    trustingTestAuthority().send(request);
    ASSERT_EQ(server.requests().size(), 1u);
    // The server sees no separate x-injected header, only the cleaned user-agent value.
    EXPECT_FALSE(server.requests().front().headers.contains("x-injected"));
    EXPECT_EQ(server.requests().front().headers.at("user-agent"), "Quillmere/1X-Injected: yes");
}

// A server that stays silent beyond the request's time-out gives no answer.
TEST(HttpsClient, GivesUpOnAServerThatStaysSilent)
{
    QSemaphore release;
    TestHttpsServer server([&release](const TestHttpsServer::Request&) {
        // Blocks the server's thread for up to 30 seconds, far past the request's 1-second
        // time-out, unless the test releases it first.
        release.tryAcquire(1, 30'000);
        return TestHttpsServer::Reply {200, "too late"};
    });
    HttpsRequest request;
    request.url = server.url(QStringLiteral("/appcast.xml"));
    request.timeoutSeconds = 1;
    EXPECT_THROW(trustingTestAuthority().send(request), TransferError);
    // Lets the handler return at once, so the server's destructor, which waits on its thread, does
    // not stall for up to 30 seconds.
    release.release();
}

namespace {

// A stand-in for the transfer tool: a shell script.
class FakeTool {
public:
    // Writes the script after a /bin/sh line into a file named tool in a temporary folder and
    // makes it executable by its owner only; the folder goes away with the object.
    explicit FakeTool(const QByteArray& script)
    {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return m_folder.filePath(QStringLiteral("tool")); }
    QString file(const char* name) const { return m_folder.filePath(QLatin1String(name)); }

    // A client running this script with no authorities file, and a deadline of 30 seconds unless a
    // test asks for less.
    HttpsClient client(int deadlineSeconds = 30) const
    {
        TransferSetup setup;
        setup.tool = path();
        setup.deadlineSeconds = deadlineSeconds;
        return HttpsClient(LogCategory::updates, setup);
    }

private:
    QTemporaryDir m_folder;
};

HttpsRequest feedRequest()
{
    HttpsRequest request;
    // Only has to pass the https check: none of the scripts connect anywhere.
    request.url = QUrl(QStringLiteral("https://127.0.0.1:9/appcast.xml"));
    return request;
}

// Returns the TransferError's message, or records a test failure and returns an empty string when
// the send succeeds.
std::string failureOf(const HttpsClient& client, const HttpsRequest& request)
{
    try {
        client.send(request);
    } catch (const TransferError& error) {
        return error.what();
    }
    ADD_FAILURE() << "no TransferError";
    return {};
}

} // namespace

TEST(HttpsClient, TurnsEveryFailureOfTheTransferToolIntoATransferError)
{
    struct Case {
        const char* name;
        QByteArray script;
        const char* failure;
    };
    // A null failure marks the one case expected to succeed. The others cover a failure reported
    // with exit 1, or with exit 2 before reading the order, death by SIGSEGV, an unknown exit
    // status, malformed or over-specified JSON, and ten million bytes of output, which must be
    // refused for passing 65536 bytes.
    const Case cases[] = {
        {"answers", R"(cat >/dev/null; printf '{"status":201,"body":"b2s="}')", nullptr},
        {"reports a failure", R"(cat >/dev/null; printf '{"failure":"Host unreachable"}'; exit 1)", "Host unreachable"},
        {"refuses its order", R"(printf '{"failure":"no field"}'; exit 2)", "no field"},
        {"crashes", "kill -SEGV $$", "The transfer tool ended by signal 11"},
        {"exits with an unknown status", "cat >/dev/null; exit 7", "The transfer tool failed with exit status 7"},
        {"writes no JSON", "cat >/dev/null; echo garbage", "Unreadable transfer message: not a JSON object"},
        {"writes an answer with an extra field", R"(printf '{"status":200,"body":"","more":1}')", "unknown field"},
        {"writes a status out of range", R"(printf '{"status":-1,"body":""}')", "\"status\" is out of range"},
        {"writes a body that is not Base64", R"(printf '{"status":200,"body":"*?"}')", "\"body\" is not Base64"},
        {"writes a failure without a message", R"(printf '{"failure":7}'; exit 1)", "\"failure\" is not a text"},
        {"writes far more than an answer can hold", "head -c 10000000 /dev/zero", "is larger than 65536 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its script into a fresh temporary folder.
        const FakeTool tool(c.script);
        if (!c.failure) {
            const HttpsAnswer answer = tool.client().send(feedRequest());
            EXPECT_EQ(answer.status, 201);
            EXPECT_EQ(answer.body, "ok");
            continue;
        }
        EXPECT_THAT(failureOf(tool.client(), feedRequest()), testing::HasSubstr(c.failure));
    }
}

TEST(HttpsClient, AMissingTransferToolIsATransferError)
{
    QTemporaryDir folder;
    TransferSetup setup;
    // A path inside a new, empty folder, so no file is there and launching must fail.
    setup.tool = folder.filePath(QStringLiteral("QuillmereTransfer"));
    EXPECT_THAT(failureOf(HttpsClient(LogCategory::updates, setup), feedRequest()),
                testing::HasSubstr("Cannot launch " + setup.tool.toStdString()));
}

// The tool and whatever it started are ended at the deadline and collected,
// whether it hangs before reading its order or after.
TEST(HttpsClient, EndsATransferToolThatOverrunsTheDeadline)
{
    // Three hangs: before reading the order, after reading it, and after also closing standard
    // output. Each starts a background sleep and writes its process id to a file beside the script
    // ($0 is the script's path).
    for (const char* script : {"sleep 60 & echo $! > \"$0.helper\"; sleep 60",
                               "sleep 60 & echo $! > \"$0.helper\"; cat >/dev/null; exec sleep 60",
                               "sleep 60 >/dev/null & echo $! > \"$0.helper\"; cat >/dev/null; exec >&-; sleep 60"}) {
        SCOPED_TRACE(script);
        const FakeTool tool(script);
        // A one-second deadline, which the message must name.
        EXPECT_THAT(failureOf(tool.client(1), feedRequest()), testing::HasSubstr("took longer than 1 seconds"));

        QFile helper(tool.path() + QStringLiteral(".helper"));
        ASSERT_TRUE(helper.open(QIODevice::ReadOnly));
        // The helper's process id as written by the script; a missing or unreadable value fails
        // the assertion below.
        const pid_t started = helper.readAll().trimmed().toInt();
        ASSERT_GT(started, 0);
        // Killed, it is collected by whoever adopted it: wait for that briefly.
        for (int tries = 0; tries < 500 && kill(started, 0) == 0; ++tries) {
            QFile status(QStringLiteral("/proc/%1/stat").arg(started));
            if (status.open(QIODevice::ReadOnly) && status.readAll().contains(") Z "))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        QFile status(QStringLiteral("/proc/%1/stat").arg(started));
        // Passes when the helper's stat file is gone or shows a zombie; a helper still running
        // means the tool's children outlived the deadline.
        EXPECT_TRUE(!status.open(QIODevice::ReadOnly) || status.readAll().contains(") Z "))
            << "the tool's helper still runs";
    }
}

// The order reaches the tool whole on its standard input, trust as a file.
TEST(HttpsClient, HandsTheToolItsOrderOnStandardInput)
{
    // The script copies its whole standard input to a file beside itself, then answers 200 with an
    // empty body.
    const FakeTool tool(R"(cat > "$0.order"; printf '{"status":200,"body":""}')");
    TransferSetup setup;
    setup.tool = tool.path();
    setup.authorities = QStringLiteral("/etc/quillmere/ca.pem");
    HttpsRequest request = feedRequest();
    request.method = "POST";
    // A 300,000-byte body checks that the order arrives whole rather than cut short.
    request.body = QByteArray(300'000, 'x');
    request.headers = {{"User-Agent", QStringLiteral("Quillmere/1\r\nX-Injected: yes")}};
    HttpsClient(LogCategory::updates, setup).send(request);

    QFile written(tool.path() + QStringLiteral(".order"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Parsed back with the protocol's own reader, so the test compares content, not exact bytes.
    const TransferProtocol::Order order = TransferProtocol::readOrder(written.readAll());
    EXPECT_EQ(order.authorities, setup.authorities);
    EXPECT_EQ(order.request.url, request.url);
    EXPECT_EQ(order.request.method, "POST");
    EXPECT_EQ(order.request.body, request.body);
    ASSERT_EQ(order.request.headers.size(), 1u);
    // The header reaches the tool already stripped of CR and LF.
    EXPECT_EQ(order.request.headers.front().second, QStringLiteral("Quillmere/1X-Injected: yes"));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
