/*
 * Tests the in-process HttpsTransfer and the QuillmereTransfer tool, which runs as a child process
 * and speaks TransferProtocol. runTool writes an order to the tool's standard input, closes it,
 * and returns the exit code together with standard output. orderFor builds an order from an
 * address and an authorities path, leaving every other request field at its default. The tests
 * check that the peer is always verified, that an authorities file must hold certificates, which
 * exit status each kind of outcome gets, and what message each unreadable order produces.
 */
#include "Telemetry/Transfer/HttpsTransfer.h"
#include "Telemetry/TransferProtocol.h"
#include "Telemetry/Tests/Support/TestHttpsServer.h"

#include <QProcess>
#include <QSslSocket>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using test::TestHttpsServer;

// Whatever the configuration says, the peer's certificate is verified.
TEST(HttpsTransfer, VerifiesThePeerEvenWhenTheConfigurationSaysNot)
{
    TestHttpsServer server([](const TestHttpsServer::Request&) { return TestHttpsServer::Reply {200, "secret"}; });
    HttpsRequest request;
    request.url = server.url(QStringLiteral("/feed.xml"));
    // The constructor resets the verify mode to VerifyPeer, and the default authorities do not
    // trust the test server. The handshake therefore fails before any request is recorded.
    QSslConfiguration permissive = QSslConfiguration::defaultConfiguration();
    permissive.setPeerVerifyMode(QSslSocket::VerifyNone);
    EXPECT_THROW(HttpsTransfer(permissive).perform(request), TransferError);
    EXPECT_TRUE(server.requests().empty());

    // Adding the test server's authorities lets the same request through.
    const HttpsAnswer answer = HttpsTransfer(HttpsTransfer::trusting(TestHttpsServer::authoritiesFile())).perform(request);
    EXPECT_EQ(answer.body, "secret");
}

TEST(HttpsTransfer, TrustsOnlyAFileThatHoldsAuthorities)
{
    QTemporaryDir folder;
    QFile notPem(folder.filePath(QStringLiteral("ca.pem")));
    ASSERT_TRUE(notPem.open(QIODevice::WriteOnly));
    notPem.write("not a certificate\n");
    notPem.close();
    // A file without a PEM certificate and a file that does not exist both give an empty list, so
    // trusting throws in both cases.
    EXPECT_THROW(HttpsTransfer::trusting(notPem.fileName()), TransferError);
    EXPECT_THROW(HttpsTransfer::trusting(folder.filePath(QStringLiteral("missing.pem"))), TransferError);
}

namespace {

struct ToolRun {
    int exit = -1;
    QByteArray output;
};

ToolRun runTool(const QByteArray& input)
{
    QProcess tool;
    tool.start(TestHttpsServer::transferTool(), {});
    EXPECT_TRUE(tool.waitForStarted());
    tool.write(input);
    // Closing the write channel gives the tool end of input; its reader reads until end of file or
    // until it has more than largestOrder bytes.
    tool.closeWriteChannel();
    // Waits at most 60,000 ms, that is one minute.
    EXPECT_TRUE(tool.waitForFinished(60'000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    return {tool.exitCode(), tool.readAllStandardOutput()};
}

QByteArray orderFor(const QUrl& url, const QString& authorities)
{
    TransferProtocol::Order order;
    order.request.url = url;
    order.authorities = authorities;
    return TransferProtocol::writeOrder(order);
}

} // namespace

TEST(QuillmereTransfer, MakesTheRequestItIsGivenAndWritesTheAnswer)
{
    TestHttpsServer server([](const TestHttpsServer::Request& request) {
        return TestHttpsServer::Reply {203, "got " + request.path};
    });
    const ToolRun run = runTool(orderFor(server.url(QStringLiteral("/feed")), TestHttpsServer::authoritiesFile()));
    EXPECT_EQ(run.exit, TransferProtocol::answered);
    // The answer is read with a 1000-byte bound, which is plenty for the short body here.
    const HttpsAnswer answer = TransferProtocol::readAnswer(run.output, 1000);
    EXPECT_EQ(answer.status, 203);
    EXPECT_EQ(answer.body, "got /feed");
}

TEST(QuillmereTransfer, ReportsAFailedTransfer)
{
    TestHttpsServer server([](const TestHttpsServer::Request&) { return TestHttpsServer::Reply {200, "secret"}; });
    struct Case {
        const char* name;
        QString authorities;
    };
    // Empty authorities mean the system's authorities alone, so perform throws. A missing file
    // makes trusting throw inside the same try block in main. Both cases therefore exit with
    // failed, not refused, and neither reaches the server.
    const Case cases[] = {
        {"server not trusted", QString()},
        {"authorities missing", QStringLiteral("/nonexistent/ca.pem")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(orderFor(server.url(QStringLiteral("/feed")), c.authorities));
        EXPECT_EQ(run.exit, TransferProtocol::failed);
        EXPECT_FALSE(TransferProtocol::readFailure(run.output).isEmpty());
    }
    EXPECT_TRUE(server.requests().empty());
}

// Whatever arrives on its input, the tool says why it refuses and exits.
TEST(QuillmereTransfer, RefusesAnOrderItCannotRead)
{
    // This order is never run as it stands. Each case edits the exact compact text that writeOrder
    // produces (keys in sorted order, no spaces), so a replacement that matched nothing would
    // leave the order valid. The address is never contacted, because every case stops earlier.
    const QByteArray valid = orderFor(QUrl(QStringLiteral("https://127.0.0.1:9/")), QString());
    QByteArray withoutBody = valid;
    withoutBody.replace("\"body\":\"\",", "");
    struct Case {
        const char* name;
        QByteArray input;
        const char* why;
    };
    // An http: address passes readOrder and is only refused by perform, so that case exits failed,
    // not refused. Checking only "not answered" covers both exits. The largest 64-bit unsigned
    // number is turned into most + 1 by number(), so it is reported out of range and does not
    // wrap. A 0xff byte makes the parse fail. The oversized input is largestOrder + 1 spaces.
    const Case cases[] = {
        {"nothing", "", "not a JSON object"},
        {"not JSON", "GET https://example.org/\n", "not a JSON object"},
        {"a list", "[1,2]", "not a JSON object"},
        {"a field missing", withoutBody, "no field \"body\""},
        {"an unknown field", QByteArray(valid).replace("\"url\"", "\"proxy\":\"\",\"url\""), "unknown field \"proxy\""},
        {"a plain HTTP address", QByteArray(valid).replace("https:", "http:"), "not an HTTPS address"},
        {"a method with a space", QByteArray(valid).replace("\"GET\"", "\"GET /x\""), "\"method\" is not a method name"},
        {"a header name with a colon", QByteArray(valid).replace("\"headers\":[]", "\"headers\":[[\"A:\",\"b\"]]"),
         "a header's name or value is not allowed"},
        {"a header that is no pair", QByteArray(valid).replace("\"headers\":[]", "\"headers\":[[\"A\"]]"),
         "a header is not a pair of texts"},
        {"a time-out of nought", QByteArray(valid).replace("\"timeoutSeconds\":60", "\"timeoutSeconds\":0"),
         "\"timeoutSeconds\" is out of range"},
        {"a huge answer allowed", QByteArray(valid).replace("\"largestAnswer\":65536", "\"largestAnswer\":18446744073709551615"),
         "\"largestAnswer\" is out of range"},
        {"a fractional time-out", QByteArray(valid).replace("\"timeoutSeconds\":60", "\"timeoutSeconds\":1.5"),
         "\"timeoutSeconds\" is not a whole number"},
        {"a body that is not Base64", QByteArray(valid).replace("\"body\":\"\"", "\"body\":\"%%\""), "not Base64"},
        {"invalid UTF-8", QByteArray(valid).replace("\"GET\"", "\"G\xff\""), "not a JSON object"},
        {"too large", QByteArray(TransferProtocol::largestOrder + 1, ' '), "larger than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.input);
        EXPECT_NE(run.exit, TransferProtocol::answered);
        EXPECT_THAT(TransferProtocol::readFailure(run.output).toStdString(), testing::HasSubstr(c.why));
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
