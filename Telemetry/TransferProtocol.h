#pragma once

#include "Telemetry/HttpsClient.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quillmere {

// What HttpsClient and the transfer tool say to each other over the tool's
// standard input and output: one order in, one outcome out, each a small JSON
// object whose bodies travel in Base64. Readers are strict: a missing, extra
// or mistyped field, an out-of-range number or a text beyond its bound is
// refused with a TransferError naming the fault.
class TransferProtocol {
public:
    // The exit statuses of the tool.
    enum Exit : int {
        answered = 0, // the outcome is an answer
        failed = 1,   // the outcome is the failure of the transfer
        refused = 2,  // the outcome is why the order was not understood
    };

    // The largest order the tool reads.
    static constexpr qsizetype largestOrder = 32 * 1024 * 1024;
    static constexpr int mostHeaders = 64;
    static constexpr int longestTimeoutSeconds = 3600;

    struct Order {
        HttpsRequest request;
        // A PEM file of certificate authorities trusted besides the system's;
        // empty for the system's alone.
        QString authorities;
    };

    static QByteArray writeOrder(const Order& order);
    static Order readOrder(QByteArrayView text);

    static QByteArray writeAnswer(const HttpsAnswer& answer);
    static QByteArray writeFailure(const QString& message);
    // The longest outcome that can carry an answer of largestAnswer bytes.
    static qsizetype largestOutcome(qint64 largestAnswer);
    // An answer of at most largestAnswer bytes, as the tool wrote it.
    static HttpsAnswer readAnswer(QByteArrayView text, qint64 largestAnswer);
    // The message of a failure or refusal, as the tool wrote it.
    static QString readFailure(QByteArrayView text);
};

} // namespace quillmere
