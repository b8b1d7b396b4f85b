#pragma once

#include "Telemetry/HttpsClient.h"

#include <QSslConfiguration>
#include <QString>

namespace quillmere {

// One HTTPS request made in this process with Qt's network stack: the peer's
// certificate checked, redirects never down to plain HTTP, a silence time-out
// and a bounded answer. Only the transfer tool runs it, so that the
// long-running programs never load the network and TLS libraries.
class HttpsTransfer {
public:
    // tls says which authorities are trusted (the system's by default);
    // whatever it says, the peer's certificate is always verified.
    explicit HttpsTransfer(QSslConfiguration tls = QSslConfiguration::defaultConfiguration());

    // The default configuration, trusting also the certificate authorities in
    // the PEM file at path. Throws TransferError when it holds none.
    static QSslConfiguration trusting(const QString& path);

    // Sends request and returns the answer, whatever its status. Throws
    // TransferError when the address is not HTTPS or no whole answer came.
    // Header values go out cleaned by HttpsClient::headerValue.
    HttpsAnswer perform(const HttpsRequest& request) const;

private:
    QSslConfiguration m_tls;
};

} // namespace quillmere
