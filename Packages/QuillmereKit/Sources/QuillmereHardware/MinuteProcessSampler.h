#pragma once

#include "QuillmereHardware/ProcessActivitySource.h"
#include "QuillmereHardware/TopProcessSampler.h"

#include <QThread>

#include <cstdint>
#include <memory>
#include <optional>

namespace quillmere {

// The recorder's process source: one top process kept running in the
// background prints a sample every minute, so that a sample handed out covers
// the whole minute before it. Each minute sample is handed out at most once and
// only while it is fresh and regular; otherwise sample() falls back to a
// one-shot sample.
//
// The sampler's state lives on a thread of its own (its serial executor): every
// read and change of it is work posted there, so a hand-out and the arrival of
// a new minute sample never interleave. The top runs themselves happen on
// other threads. Dropping the sampler ends its top process.
class MinuteProcessSampler final : public ProcessActivitySource {
public:
    // Seconds between the samples of the background top.
    static constexpr int minuteInterval = 60;
    // The span between the two newest minute samples that counts as regular.
    static constexpr double shortestSpan = 48;
    static constexpr double longestSpan = 75;
    // The oldest a minute sample may be to be handed out.
    static constexpr double oldestAge = 75;

    // A sampler over top of the given system root, on the system clock.
    explicit MinuteProcessSampler(SystemRoot root);
    // A sampler over the given top sampler, taking "now" from clock. Starts nothing.
    MinuteProcessSampler(std::shared_ptr<TopProcessSampler> top, ActivityClock clock);
    ~MinuteProcessSampler() override;
    MinuteProcessSampler(const MinuteProcessSampler&) = delete;
    MinuteProcessSampler& operator=(const MinuteProcessSampler&) = delete;

    // Starts the background top when none runs, then hands out the newest
    // minute sample when it has not been handed out yet, came 48 to 75 seconds
    // after the one before it, and is 0 to 75 seconds old; otherwise the future
    // is top's one-shot sample, with its error.
    QFuture<ProcessActivity> sample() override;

    // Top's two-second stream, with a top process of its own; the minute
    // samples play no part in it.
    ProcessActivityStream stream() override;

    // What the sampler holds, read on its executor (never call it from there):
    // for diagnostics and tests.
    struct Status {
        bool reading = false;
        std::optional<double> latestDate;
        std::optional<double> latestSpan;
        std::optional<double> handedOut;
        friend bool operator==(const Status&, const Status&) = default;
    };
    Status status() const;

private:
    struct Reader;

    // These run on the executor only.
    void startIfNeeded();
    std::optional<ProcessActivity> handOut();
    void arrived(std::uint64_t from, ProcessActivity activity);
    void ended(std::uint64_t from);
    bool isCurrent(std::uint64_t reader) const;

    // Runs work on the executor, after everything posted before it.
    template <typename Work>
    void post(Work&& work) const;

    std::shared_ptr<TopProcessSampler> m_top;
    ActivityClock m_clock;
    QThread m_thread;
    std::unique_ptr<QObject> m_executor;

    // The state, touched on the executor only.
    std::shared_ptr<Reader> m_reader;
    // Counts the readers started, so that word from an earlier one is known.
    std::uint64_t m_readersStarted = 0;
    // Set as the sampler is dropped: no reader starts any more.
    bool m_closing = false;
    std::optional<ProcessActivity> m_latest;
    std::optional<double> m_latestSpan;
    std::optional<double> m_handedOut;
};

} // namespace quillmere
