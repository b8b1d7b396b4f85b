/*
 * Runs TestHttpsServer's Worker on a QThread of its own: the constructor moves the worker there
 * and blocks until it listens, and the destructor blocks until the QSslServer is gone before
 * ending the thread. Each accepted TLS connection builds up bytes in a buffer shared with its
 * readyRead slot. Once the head and the Content-Length body are complete, the request is recorded
 * under the mutex, passed to the handler and answered, and then the connection closes. The test's
 * thread reads a copy of the recorded list under the same mutex.
 */
#include "Telemetry/Tests/Support/TestHttpsServer.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <stdexcept>

namespace quillmere::test {
namespace {

// Reads a file from the fixtures folder set at build time; a missing file throws instead of
// starting a server without its certificate.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(QUILLMERE_TLS_FIXTURES "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("missing TLS fixture ") + name);
    return file.readAll();
}

// OK for 200, and the same fixed word for any other status.
QByteArray reason(int status)
{
    return status == 200 ? QByteArrayLiteral("OK") : QByteArrayLiteral("Status");
}

} // namespace

class TestHttpsServer::Worker : public QObject {
public:
    explicit Worker(Handler handler)
        : m_handler(std::move(handler))
    {
    }

    quint16 listen()
    {
        m_server = std::make_unique<QSslServer>();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(fixture("server.pem")));
        tls.setPrivateKey(QSslKey(fixture("server-key.pem"), QSsl::Ec));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
        m_server->setSslConfiguration(tls);
        // Runs accept() on the worker's thread whenever a connection is ready.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] { accept(); });
        // Port 0 means failure, and the constructor throws on it.
        if (!m_server->listen(QHostAddress::LocalHost))
            return 0;
        return m_server->serverPort();
    }

    // Destroying the QSslServer stops listening; it runs on the worker's thread, where listen()
    // created it.
    void stop() { m_server.reset(); }

    std::vector<Request> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    void accept()
    {
        while (QTcpSocket* connection = m_server->nextPendingConnection()) {
            // The cast holds because a QSslServer hands out QSslSocket objects.
            auto* socket = static_cast<QSslSocket*>(connection);
            // One buffer per connection, shared so it lives as long as the readyRead lambda that
            // holds it.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                read(socket, *buffer);
            });
            // The socket deletes itself after it disconnects.
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Answers once the whole request has arrived.
    void read(QSslSocket* socket, const QByteArray& buffer)
    {
        // Until the blank line ending the head arrives, wait for more bytes; the head is parsed
        // again on each read.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        request.method = start.value(0);
        request.path = start.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Skips lines with no name before the colon; a repeated header keeps its last value.
            if (colon > 0)
                request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
        }
        const qsizetype length = request.headers.contains("content-length")
                                     ? request.headers["content-length"].toLongLong()
                                     : 0;
        // Waits while fewer body bytes than Content-Length have arrived. For example, a head
        // ending at 100 with length 7 needs at least 111 bytes, and without the header the body is
        // empty.
        if (buffer.size() - (headEnd + 4) < length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        {
            QMutexLocker lock(&m_mutex);
            // Recorded before the handler runs, so a request counts even when the handler blocks
            // or the connection closes without an answer.
            m_requests.push_back(request);
        }
        const Reply reply = m_handler(request);
        // Status 0 closes the connection without a response.
        if (reply.status == 0) {
            socket->disconnectFromHost();
            return;
        }
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status)
                      + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                      + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body);
        socket->disconnectFromHost();
    }

    Handler m_handler;
    std::unique_ptr<QSslServer> m_server;
    mutable QMutex m_mutex;
    std::vector<Request> m_requests;
};

TestHttpsServer::TestHttpsServer(Handler handler)
    : m_worker(std::make_unique<Worker>(std::move(handler)))
{
    m_worker->moveToThread(&m_thread);
    m_thread.start();
    // Blocks until listen() has run on the worker's thread, so m_port is set before the check
    // below.
    QMetaObject::invokeMethod(m_worker.get(), [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
    if (m_port == 0)
        throw std::runtime_error("the test server could not listen");
}

TestHttpsServer::~TestHttpsServer()
{
    // Stops listening on the worker's thread, waiting for any handler still running there.
    QMetaObject::invokeMethod(m_worker.get(), [this] { m_worker->stop(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QUrl TestHttpsServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:") + QString::number(m_port) + path);
}

std::vector<TestHttpsServer::Request> TestHttpsServer::requests() const
{
    return m_worker->requests();
}

TransferSetup TestHttpsServer::clientConfiguration()
{
    TransferSetup setup;
    setup.authorities = authoritiesFile();
    setup.tool = transferTool();
    return setup;
}

QString TestHttpsServer::authoritiesFile()
{
    return QStringLiteral(QUILLMERE_TLS_FIXTURES "/test-ca.pem");
}

QString TestHttpsServer::transferTool()
{
    return QStringLiteral(QUILLMERE_TRANSFER_TOOL);
}

} // namespace quillmere::test
