#pragma once

#include "Telemetry/AnalyticsClient.h"
#include "Telemetry/HttpsClient.h"

#include <QThreadPool>
#include <QUuid>

#include <mutex>

namespace quillmere {

// The analytics client of the programs: each signal goes out as one JSON
// object, POSTed over HTTPS to the service address, one at a time in the order
// sent. A signal that cannot be delivered is dropped: counts are no data
// worth keeping the user's disk busy for.
class HttpAnalyticsClient final : public AnalyticsClient {
public:
    // The maker's analytics service, where a configuration names none.
    static const QUrl defaultServiceAddress;

    explicit HttpAnalyticsClient(HttpsClient https = HttpsClient(LogCategory::app),
                                 QUrl serviceAddress = defaultServiceAddress);
    ~HttpAnalyticsClient() override;

    void start(const AnalyticsConfiguration& configuration) override;
    bool isStarted() const override;
    void send(const QString& name, const SignalParameters& parameters = {}) override;

    // Returns once every signal sent so far has gone out or was dropped.
    void waitForSent();

    // The JSON body of one signal.
    static QByteArray body(const AnalyticsConfiguration& configuration, const SignalParameters& defaults,
                           const QString& session, const QString& name, const SignalParameters& parameters,
                           double at);

private:
    HttpsClient m_https;
    QUrl m_defaultService;
    mutable std::mutex m_lock;
    std::optional<AnalyticsConfiguration> m_configuration;
    SignalParameters m_defaults; // asked of the configuration once, at start
    QString m_session;           // this run's session
    QThreadPool m_outgoing;      // last: waits for the sends before the rest goes
};

} // namespace quillmere
