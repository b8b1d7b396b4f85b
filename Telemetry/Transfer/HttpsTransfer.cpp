#include "Telemetry/Transfer/HttpsTransfer.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslSocket>

#include <memory>

namespace quillmere {
namespace {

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

    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(outgoing, request.method, request.body));
    QByteArray body;
    bool tooLarge = false;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        body += reply->readAll();
        if (body.size() > request.largestAnswer && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();

    body += reply->readAll();
    if (tooLarge || body.size() > request.largestAnswer)
        throw TransferError((QStringLiteral("The answer of ") + shown(request.url) + QStringLiteral(" is larger than ")
                             + QString::number(request.largestAnswer) + QStringLiteral(" bytes"))
                                .toStdString());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An answer with an error status is still an answer. A connection, proxy or
    // protocol failure is not, even after a status arrived: the body may be cut.
    if (!status.isValid() || isTransportFailure(reply->error()))
        throw TransferError(reply->errorString().toStdString());
    return {status.toInt(), body};
}

} // namespace quillmere
