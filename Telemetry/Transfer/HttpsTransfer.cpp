#include "Telemetry/Transfer/HttpsTransfer.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslSocket>

#include <algorithm>
#include <cstring>
#include <memory>

namespace quillmere {
namespace {

// A request's body that can be read once and never rewound. The network stack
// sends a request again by itself when the connection closes before the answer
// was read, so a server that answered and closed could get a report twice;
// without a way back to the body's start that resend fails instead, and each
// request has one outcome.
class OnceOnlyBody : public QIODevice {
public:
    explicit OnceOnlyBody(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_read == m_bytes.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const qint64 count = std::min(size, qint64(m_bytes.size()) - m_read);
        std::memcpy(data, m_bytes.constData() + m_read, std::size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

// Larger than any file of a few authorities.
constexpr qint64 largestAuthoritiesFile = 1024 * 1024;

// Qt numbers the failures of connection and proxy below 200; from there on
// come the statuses of an answer, but for a broken protocol.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolFailure;
}

QString shown(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

} // namespace

HttpsTransfer::HttpsTransfer(QSslConfiguration tls)
    : m_tls(std::move(tls))
{
    m_tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

QSslConfiguration HttpsTransfer::trusting(const QString& path)
{
    QFile file(path);
    const QList<QSslCertificate> authorities = file.open(QIODevice::ReadOnly)
        ? QSslCertificate::fromData(file.read(largestAuthoritiesFile), QSsl::Pem)
        : QList<QSslCertificate>();
    if (authorities.isEmpty())
        throw TransferError(("No certificate authority in " + path).toStdString());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(authorities);
    return tls;
}

HttpsAnswer HttpsTransfer::perform(const HttpsRequest& request) const
{
    if (!HttpsClient::isHttps(request.url))
        throw TransferError(("Refused " + shown(request.url) + ": not an HTTPS address").toStdString());

    QNetworkAccessManager manager;
    // Redirects may move between HTTPS addresses, never down to plain HTTP.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest outgoing(request.url);
    outgoing.setSslConfiguration(m_tls);
    outgoing.setTransferTimeout(request.timeoutSeconds * 1000);
    outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto& [name, value] : request.headers)
        outgoing.setRawHeader(name, HttpsClient::headerValue(value));

    // Declared before the reply, which reads it until the reply is gone.
    OnceOnlyBody body(request.body);
    std::unique_ptr<QNetworkReply> reply;
    if (request.body.isEmpty()) {
        reply.reset(manager.sendCustomRequest(outgoing, request.method));
    } else {
        outgoing.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
        // Buffered, the body could be sent again.
        outgoing.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        reply.reset(manager.sendCustomRequest(outgoing, request.method, &body));
    }
    QByteArray answer;
    bool tooLarge = false;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        answer += reply->readAll();
        if (answer.size() > request.largestAnswer && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    answer += reply->readAll();
    if (tooLarge || answer.size() > request.largestAnswer)
        throw TransferError((QStringLiteral("The answer of ") + shown(request.url) + QStringLiteral(" is larger than ")
                             + QString::number(request.largestAnswer) + QStringLiteral(" bytes"))
                                .toStdString());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An answer with an error status is still an answer. A connection, proxy or
    // protocol failure is not, even after a status arrived: the body may be cut.
    if (!status.isValid() || isTransportFailure(reply->error()))
        throw TransferError(reply->errorString().toStdString());
    return {status.toInt(), answer};
}

} // namespace quillmere
