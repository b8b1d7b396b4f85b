#pragma once

#include "Telemetry/HttpsClient.h"

#include <QByteArray>
#include <QMutex>
#include <QSslConfiguration>
#include <QString>
#include <QThread>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quillmere::test {

// A small HTTPS server on 127.0.0.1 with the tests' own certificate, working
// on a thread of its own. It reads one HTTP/1.1 request per connection, hands
// it to the handler (on the server's thread, so a handler may block to hold
// an answer back) and sends the handler's answer, then closes.
class TestHttpsServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        std::map<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Reply {
        // 0: the connection is closed without an answer.
        int status = 200;
        QByteArray body;
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit TestHttpsServer(Handler handler);
    ~TestHttpsServer();
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    // https://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;
    // The requests handled so far, in the order they arrived.
    std::vector<Request> requests() const;

    // A client setup that runs this build's transfer tool and trusts the
    // tests' certificate authority besides the system's.
    static TransferSetup clientConfiguration();
    // The PEM file of the tests' certificate authority.
    static QString authoritiesFile();
    // This build's transfer tool.
    static QString transferTool();

private:
    class Worker;
    QThread m_thread;
    std::unique_ptr<Worker> m_worker;
    quint16 m_port = 0;
};

} // namespace quillmere::test
