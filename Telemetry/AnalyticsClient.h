#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

namespace quillmere {

// The named parameters of one analytics signal.
using SignalParameters = std::map<QString, QString>;

// How a usage-analytics client is set up for one run of a program.
struct AnalyticsConfiguration {
    QString appID;                      // the analytics application, a UUID
    std::optional<QUrl> serviceAddress; // none: the client's own default
    QString appNamespace;               // the maker's reverse domain
    QString defaultUser;                // the install identifier
    bool sessionStatsEnabled = false;
    bool sendNewSessionBeganSignal = false;
    // Attached to every signal; a signal's own parameters win on a clash.
    std::function<SignalParameters()> defaultParameters;
};

// A usage-analytics client: started at most once per run, after which it
// sends named signals. Its methods may be called from any thread.
class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;

    // Starts the client for the rest of the run; a second start is ignored.
    virtual void start(const AnalyticsConfiguration& configuration) = 0;
    virtual bool isStarted() const = 0;
    // Sends one signal without waiting for it; ignored before start. Never fails.
    virtual void send(const QString& name, const SignalParameters& parameters = {}) = 0;
};

} // namespace quillmere
