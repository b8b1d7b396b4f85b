/*
 * Records analytics calls for tests: start keeps only the first configuration, and send records a
 * signal only after a start, so signals sent earlier are dropped. Every member function takes the
 * same mutex, but started and sent are public, so tests can read them directly.
 */
#pragma once

#include "Telemetry/AnalyticsClient.h"

#include <QMutex>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace quillmere::test {

// Keeps its configuration and every signal sent once started.
class FakeAnalyticsClient final : public AnalyticsClient {
public:
    void start(const AnalyticsConfiguration& configuration) override
    {
        QMutexLocker lock(&m_mutex);
        if (!started)
            started = configuration;
    }
    bool isStarted() const override
    {
        QMutexLocker lock(&m_mutex);
        return started.has_value();
    }
    void send(const QString& name, const SignalParameters& parameters) override
    {
        QMutexLocker lock(&m_mutex);
        if (started)
            sent.emplace_back(name, parameters);
    }
    QStringList names() const
    {
        QMutexLocker lock(&m_mutex);
        QStringList list;
        for (const auto& signal : sent)
            list.append(signal.first);
        return list;
    }

    std::optional<AnalyticsConfiguration> started;
    std::vector<std::pair<QString, SignalParameters>> sent;

private:
    mutable QMutex m_mutex;
};

} // namespace quillmere::test
