#pragma once

#include "FeedbackReport.h"

#include "Telemetry/HttpsClient.h"

#include <QUrl>

#include <memory>
#include <optional>

namespace quillmere {

class NotificationCenter;
class SystemRoot;

// Posts problem reports to the maker's web service: one "POST" of the
// payload as JSON over HTTPS through the transfer tool, at most 20 seconds of
// silence, no retry. Holds no state of a send; any thread may send, and
// copies may send at once.
class FeedbackSender {
public:
    enum class Outcome {
        // The service answered 200.
        sent,
        // No answer, or any other status.
        failed,
        // There is no HTTPS address to send to: nothing left the machine.
        noAddress,
    };

    // The Info.plist key of the service's feedback address.
    static inline const QString addressKey = QStringLiteral("QuillmereFeedbackAddress");
    static constexpr int timeoutSeconds = 20;
    static constexpr qint64 largestAnswer = 4 * 1024 * 1024;

    // endpoint: none when the bundle names no HTTPS address.
    FeedbackSender(std::optional<QUrl> endpoint, FeedbackReport::Facts facts, HttpsClient client);

    // The running program's: the address and version of its bundle's
    // Info.plist, the computer's name, system version and diagnostics under
    // root, and the transfer tool beside the program.
    static FeedbackSender forMainBundle(const SystemRoot& root, std::shared_ptr<NotificationCenter> notifications);

    // The address under addressKey when it is an HTTPS address with a host;
    // none when it is missing, not text or anything else.
    static std::optional<QUrl> endpoint(const QVariantMap& info);

    const std::optional<QUrl>& endpoint() const { return m_endpoint; }
    const FeedbackReport::Facts& facts() const { return m_facts; }

    // The request that carries the report (builds the payload, diagnostics
    // included); none without an address.
    std::optional<HttpsRequest> request(const FeedbackReport& report) const;

    // Sends the report and waits for the answer. Never throws.
    Outcome send(const FeedbackReport& report) const;

private:
    std::optional<QUrl> m_endpoint;
    FeedbackReport::Facts m_facts;
    HttpsClient m_client;
};

} // namespace quillmere
