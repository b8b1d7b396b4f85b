#pragma once

#include "QuillmereHardware/SystemStats.h"

#include "Platform/SystemRoot/SystemRoot.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

// Samples the machine's statistics once a second on a thread of its own and
// hands each sample to its owner as JSON text with snake-case keys. The first
// sample is taken at once; later ticks read only while shouldRead() holds and
// no sample is under way. Lives on the main thread, where its owner's
// functions are called.
class SystemStatsFeed : public QObject {
    Q_OBJECT

public:
    // One sample; runs on the feed's thread, never two at once.
    using Sample = std::function<SystemStats()>;
    using ShouldRead = std::function<bool()>;
    using Deliver = std::function<void(const QString& json)>;

    static constexpr int intervalMilliseconds = 1000;

    // interval: milliseconds between ticks.
    SystemStatsFeed(Sample sample, ShouldRead shouldRead, Deliver deliver,
                    int interval = intervalMilliseconds, QObject* parent = nullptr);
    // Stops, and waits for a sample under way (which is dropped).
    ~SystemStatsFeed() override;

    // A SystemStatsReader of the machine under root, owned by the sample.
    static Sample readerSample(const SystemRoot& root);

    // The statistics with every property named in snake case and absent values
    // left out; none when a number is not finite.
    static std::optional<QString> encode(const SystemStats& stats);

    // No more ticks, and a sample under way is not delivered.
    void stop();
    bool isRunning() const { return m_timer != nullptr; }
    // What the timer does each interval.
    void tick();

private:
    void startSample();

    std::shared_ptr<Sample> m_sample;
    ShouldRead m_shouldRead;
    Deliver m_deliver;
    std::unique_ptr<QTimer> m_timer;
    bool m_reading = false;
    QThread m_thread;
    QObject* m_worker; // lives on m_thread
};

} // namespace quillmere
