#pragma once

#include "QuillmereCore/Logger.h"

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <stdexcept>
#include <utility>
#include <vector>

namespace quillmere {

// A request that got no answer: refused before sending, a transport or
// certificate failure, a time-out, or an answer larger than allowed.
class TransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpsRequest {
    QUrl url;
    QByteArray method = "GET";
    std::vector<std::pair<QByteArray, QString>> headers;
    QByteArray body;
    // The longest silence while waiting for the answer.
    int timeoutSeconds = 60;
    // The largest answer body that is read; a larger one is a TransferError.
    qint64 largestAnswer = 64 * 1024;
};

struct HttpsAnswer {
    int status = 0;
    QByteArray body;
};

// The programs' only way onto the network: HTTPS with the peer's certificate
// checked, nothing else. Each send waits for its answer on the calling thread,
// which may be any thread; an instance holds no connection between sends.
class HttpsClient {
public:
    // Refusals are logged under category. tls says which authorities are
    // trusted (the system's by default); whatever it says, the peer's
    // certificate is always verified.
    explicit HttpsClient(LogCategory category, QSslConfiguration tls = QSslConfiguration::defaultConfiguration());

    // Sends request and returns the answer, whatever its status. Throws
    // TransferError when the address is not HTTPS (logged) or no whole answer
    // came. Header values go out cleaned by headerValue.
    HttpsAnswer send(const HttpsRequest& request) const;

    // text as a header value: UTF-8 without control characters or line
    // separators, so that a value can never end its header early.
    static QByteArray headerValue(const QString& text);

private:
    LogCategory m_category;
    QSslConfiguration m_tls;
};

} // namespace quillmere
