#pragma once

#include "QuillmereCore/Logger.h"

#include <QByteArray>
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

// How HttpsClient reaches the network.
struct TransferSetup {
    // A PEM file of certificate authorities trusted besides the system's;
    // empty for the system's alone. The peer's certificate is always verified.
    QString authorities;
    // The transfer tool; empty for the one beside the running executable.
    QString tool;
    // The longest a whole transfer may take, whatever the request's time-out
    // of silence: then the tool is ended.
    int deadlineSeconds = 300;
};

// The programs' only way onto the network: HTTPS with the peer's certificate
// checked, nothing else. Each send runs the transfer tool as a child process,
// so that the network and TLS libraries never stay in a long-running program,
// and waits for its outcome on the calling thread, which may be any thread.
class HttpsClient {
public:
    // The transfer tool's file name, beside the programs that use it.
    static inline const QString toolName = QStringLiteral("QuillmereTransfer");

    // Refusals are logged under category.
    explicit HttpsClient(LogCategory category, TransferSetup setup = {});

    // Sends request and returns the answer, whatever its status. Throws
    // TransferError when the address is not HTTPS (logged, nothing started),
    // no whole answer came or the tool failed. Header values go out cleaned
    // by headerValue.
    HttpsAnswer send(const HttpsRequest& request) const;

    // text as a header value: UTF-8 without control characters or line
    // separators, so that a value can never end its header early.
    static QByteArray headerValue(const QString& text);
    // Whether url is an HTTPS address with a host.
    static bool isHttps(const QUrl& url);

private:
    LogCategory m_category;
    TransferSetup m_setup;
};

} // namespace quillmere
