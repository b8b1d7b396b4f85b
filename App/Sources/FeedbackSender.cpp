/*
 * Turns a feedback report into one HTTPS POST and maps the answer to an Outcome. forMainBundle
 * reads the address and version from the bundle's Info.plist. It leaves the machine name, system
 * version and diagnostics to callbacks that run only when a payload is built. request assembles
 * the message, and send runs it through the client.
 */
#include "FeedbackSender.h"

#include "AppLog.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/ProcessInfo/ProcessInfo.h"
#include "Platform/SystemRoot/SystemRoot.h"
#include "QuillmereHardware/DiagnosticsReport.h"
#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/MacName.h"

namespace quillmere {

FeedbackSender::FeedbackSender(std::optional<QUrl> endpoint, FeedbackReport::Facts facts, HttpsClient client)
    : m_endpoint(std::move(endpoint))
    , m_facts(std::move(facts))
    , m_client(std::move(client))
{
}

FeedbackSender FeedbackSender::forMainBundle(const SystemRoot& root, std::shared_ptr<NotificationCenter> notifications)
{
    const QVariantMap info = Bundle::main().infoDictionary();
    FeedbackReport::Facts facts;
    facts.appVersion = FeedbackReport::appVersion(info);
    // The captured root lets each call read the machine at send time rather than when the sender
    // is made.
    facts.macName = [root] { return MacName::current(root); };
    facts.systemVersion = [root] { return ProcessInfo(root).operatingSystemVersionString(); };
    // The version is copied into the lambda because facts is moved into the sender afterwards.
    facts.diagnostics = [root, notifications, app = facts.appVersion]() -> std::optional<QByteArray> {
        try {
            return DiagnosticsReport::capture(Hardware::live(root, notifications), app, root).encoded();
        } catch (const std::exception& error) {
            // The report goes without it.
            qCWarning(appLog(), "Feedback diagnostics: %s", error.what());
            return std::nullopt;
        }
    };
    return FeedbackSender(endpoint(info), std::move(facts), HttpsClient(LogCategory::app));
}

std::optional<QUrl> FeedbackSender::endpoint(const QVariantMap& info)
{
    const QVariant value = info.value(addressKey);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    // StrictMode refuses malformed text rather than repairing it, and a refused or non-HTTPS
    // address leaves the sender with no endpoint.
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || !HttpsClient::isHttps(url))
        return std::nullopt;
    return url;
}

std::optional<HttpsRequest> FeedbackSender::request(const FeedbackReport& report) const
{
    // Checked here too, so request works on its own for callers that only inspect the message.
    if (!m_endpoint)
        return std::nullopt;
    HttpsRequest request;
    request.url = *m_endpoint;
    request.method = "POST";
    request.headers = {{"Content-Type", QStringLiteral("application/json")},
                       {"User-Agent", QStringLiteral("Quillmere/") + m_facts.appVersion}};
    request.body = report.body(m_facts);
    request.timeoutSeconds = timeoutSeconds;
    // Only the status counts; an answer is taken in whole up to this size so
    // that a delivered report with a wordy answer is not reported as failed.
    request.largestAnswer = largestAnswer;
    return request;
}

FeedbackSender::Outcome FeedbackSender::send(const FeedbackReport& report) const
{
    if (!m_endpoint) {
        qCWarning(appLog(), "Feedback not sent: the bundle names no HTTPS address under %s", qUtf8Printable(addressKey));
        return Outcome::noAddress;
    }
    try {
        const std::optional<HttpsRequest> post = request(report);
        // Only exactly 200 counts as sent; a 204 or a redirect status is failed.
        return post && m_client.send(*post).status == 200 ? Outcome::sent : Outcome::failed;
    } catch (const std::exception&) {
        // The form shows the failure; a report that did not go is not logged.
        return Outcome::failed;
    }
}

} // namespace quillmere
