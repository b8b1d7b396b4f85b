#include "Telemetry/HttpsClient.h"
#include "Telemetry/Tests/Support/TestHttpsServer.h"

#include "TestSupport/LogCapture.h"

#include <QSemaphore>

#include <gtest/gtest.h>

using namespace quillmere;
using test::TestHttpsServer;

namespace {

HttpsClient trustingTestAuthority()
{
    return HttpsClient(LogCategory::updates, TestHttpsServer::clientConfiguration());
}

} // namespace

TEST(HttpsClient, SendsTheRequestAndReturnsTheAnswerOfAnyStatus)
{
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

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& received = requests.front();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.path, "/api/crash");
    EXPECT_EQ(received.headers.at("user-agent"), "Quillmere/7");
    EXPECT_EQ(received.headers.at("content-type"), "application/json");

    request.url = server.url(QStringLiteral("/missing"));
    EXPECT_EQ(trustingTestAuthority().send(request).status, 404);
}

TEST(HttpsClient, RefusesAndLogsEveryAddressThatIsNotHttps)
{
    for (const char* address : {"http://127.0.0.1:9/feed.xml", "ftp://example.org/feed", "https:///feed", "feed.xml"}) {
        SCOPED_TRACE(address);
        test::LogCapture log;
        HttpsRequest request;
        request.url = QUrl(QString::fromLatin1(address));
        EXPECT_THROW(trustingTestAuthority().send(request), TransferError);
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
    QSslConfiguration permissive = QSslConfiguration::defaultConfiguration();
    permissive.setPeerVerifyMode(QSslSocket::VerifyNone); // overruled by the client
    EXPECT_THROW(HttpsClient(LogCategory::updates).send(request), TransferError);
    EXPECT_THROW(HttpsClient(LogCategory::updates, permissive).send(request), TransferError);
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpsClient, RefusesAnAnswerLargerThanAllowed)
{
    TestHttpsServer server([](const TestHttpsServer::Request& request) {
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
    EXPECT_EQ(HttpsClient::headerValue(QStringLiteral("Quillmere/1 (Mac\r\nX-Evil: 1)")), "Quillmere/1 (MacX-Evil: 1)");
    EXPECT_EQ(HttpsClient::headerValue(QStringLiteral("a\tb\x7F" "c\u2028d\u0085e")), "abcde");
    EXPECT_EQ(HttpsClient::headerValue(QStringLiteral("Ahmed’s MacBook Air")), QStringLiteral("Ahmed’s MacBook Air").toUtf8());

    TestHttpsServer server([](const TestHttpsServer::Request&) { return TestHttpsServer::Reply {}; });
    HttpsRequest request;
    request.url = server.url(QStringLiteral("/"));
    request.headers = {{"User-Agent", QStringLiteral("Quillmere/1\r\nX-Injected: yes")}};
    trustingTestAuthority().send(request);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_FALSE(server.requests().front().headers.contains("x-injected"));
    EXPECT_EQ(server.requests().front().headers.at("user-agent"), "Quillmere/1X-Injected: yes");
}

// A server that stays silent beyond the request's time-out gives no answer.
TEST(HttpsClient, GivesUpOnAServerThatStaysSilent)
{
    QSemaphore release;
    TestHttpsServer server([&release](const TestHttpsServer::Request&) {
        release.tryAcquire(1, 30'000);
        return TestHttpsServer::Reply {200, "too late"};
    });
    HttpsRequest request;
    request.url = server.url(QStringLiteral("/appcast.xml"));
    request.timeoutSeconds = 1;
    EXPECT_THROW(trustingTestAuthority().send(request), TransferError);
    release.release();
}
