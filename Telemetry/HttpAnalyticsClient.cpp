/*
 * Sends analytics signals as JSON POSTs through an HttpsClient once start has stored a
 * configuration. start runs once: it keeps the configuration, asks it for the default parameters
 * and makes a session identifier. send copies these under m_lock, builds the body with body and
 * queues the request on a one-thread pool, so requests go out one at a time, in the order they
 * were queued.
 */
#include "Telemetry/HttpAnalyticsClient.h"

#include "QuillmereCore/SystemClock.h"

#include <nlohmann/json.hpp>

namespace quillmere {
namespace {

// The signal that opens a session when the configuration asks for one.
const QString sessionStarted = QStringLiteral("Session.started");

// Signals are a few hundred bytes; the service answers with next to nothing.
constexpr qint64 largestAnswer = 16 * 1024;
constexpr int timeoutSeconds = 30;

std::string text(const QString& value)
{
    return value.toStdString();
}

} // namespace

const QUrl HttpAnalyticsClient::defaultServiceAddress(QStringLiteral("https://quillmere.app/api/signals"));

HttpAnalyticsClient::HttpAnalyticsClient(HttpsClient https, QUrl serviceAddress)
    : m_https(std::move(https))
    , m_defaultService(std::move(serviceAddress))
{
    // One thread turns the pool into a queue, so signals go out one after another in the order
    // sent.
    m_outgoing.setMaxThreadCount(1);
}

HttpAnalyticsClient::~HttpAnalyticsClient()
{
    m_outgoing.waitForDone();
}

void HttpAnalyticsClient::start(const AnalyticsConfiguration& configuration)
{
    {
        // The session signal is sent only after this lock is released, because send takes the same
        // non-recursive mutex.
        std::lock_guard hold(m_lock);
        if (m_configuration)
            return;
        m_configuration = configuration;
        m_defaults = configuration.defaultParameters ? configuration.defaultParameters() : SignalParameters {};
        // An uppercase UUID without braces, made once per start.
        m_session = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    }
    if (configuration.sendNewSessionBeganSignal)
        send(sessionStarted);
}

bool HttpAnalyticsClient::isStarted() const
{
    std::lock_guard hold(m_lock);
    return m_configuration.has_value();
}

void HttpAnalyticsClient::send(const QString& name, const SignalParameters& parameters)
{
    HttpsRequest request;
    {
        std::lock_guard hold(m_lock);
        if (!m_configuration)
            return;
        request.url = m_configuration->serviceAddress.value_or(m_defaultService);
        // URL and body are built under the lock from one snapshot of the configuration; the
        // network call happens outside it.
        request.body = body(*m_configuration, m_defaults, m_session, name, parameters, systemClockSeconds());
    }
    request.method = "POST";
    request.headers = {{"Content-Type", QStringLiteral("application/json")},
                       {"User-Agent", QStringLiteral("Quillmere/analytics")}};
    request.timeoutSeconds = timeoutSeconds;
    request.largestAnswer = largestAnswer;
    // The request is copied into the task, so it stays valid after send returns.
    m_outgoing.start([this, request] {
        try {
            m_https.send(request);
        } catch (const TransferError&) {
            // Dropped: see the class.
        }
    });
}

void HttpAnalyticsClient::waitForSent()
{
    m_outgoing.waitForDone();
}

QByteArray HttpAnalyticsClient::body(const AnalyticsConfiguration& configuration, const SignalParameters& defaults,
                                     const QString& session, const QString& name,
                                     const SignalParameters& parameters, double at)
{
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    for (const auto& [key, value] : defaults)
        payload[text(key)] = text(value);
    // ordered_json keeps keys in insertion order: the defaults in their map's key order, then any
    // new parameter keys. A clash overwrites the value in place, so os 14 followed by os 15 gives
    // "os":"15".
    for (const auto& [key, value] : parameters)
        payload[text(key)] = text(value);

    nlohmann::ordered_json signal {
        {"appID", text(configuration.appID)},
        {"namespace", text(configuration.appNamespace)},
        {"user", text(configuration.defaultUser)},
        {"type", text(name)},
        {"at", at},
    };
    // The session field appears only when session statistics are on, and it comes before payload.
    if (configuration.sessionStatsEnabled)
        signal["session"] = text(session);
    signal["payload"] = std::move(payload);
    return QByteArray::fromStdString(signal.dump());
}

} // namespace quillmere
