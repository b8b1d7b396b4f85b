#include "Telemetry/HttpsClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslSocket>

#include <memory>

namespace quillmere {
namespace {

bool isLineSeparator(char32_t c)
{
    return c == 0x85 || c == 0x2028 || c == 0x2029;
}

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

HttpsClient::HttpsClient(LogCategory category, QSslConfiguration tls)
    : m_category(category)
    , m_tls(std::move(tls))
{
    m_tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
}

QByteArray HttpsClient::headerValue(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x20 || c == 0x7F || isLineSeparator(c))
            continue;
        kept.append(QString::fromUcs4(&c, 1));
    }
    return kept.toUtf8();
}

HttpsAnswer HttpsClient::send(const HttpsRequest& request) const
{
    if (!request.url.isValid() || request.url.scheme() != QLatin1String("https") || request.url.host().isEmpty()) {
        const QString refusal = QStringLiteral("Refused ") + shown(request.url) + QStringLiteral(": not an HTTPS address");
        qCCritical(Logger::quillmere(m_category), "%s", qUtf8Printable(refusal));
        throw TransferError(refusal.toStdString());
    }

    QNetworkAccessManager manager;
    // Redirects may move between HTTPS addresses, never down to plain HTTP.
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest outgoing(request.url);
    outgoing.setSslConfiguration(m_tls);
    outgoing.setTransferTimeout(request.timeoutSeconds * 1000);
    outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto& [name, value] : request.headers)
        outgoing.setRawHeader(name, headerValue(value));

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
