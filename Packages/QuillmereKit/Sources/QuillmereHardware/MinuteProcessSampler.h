#pragma once

#include "QuillmereHardware/ProcessActivitySource.h"
#include "QuillmereHardware/ProcessSampler.h"

#include <QThread>

#include <cstdint>
#include <memory>
#include <optional>

namespace quillmere {

// The recorder's process source: one stream of the platform's process sampler
// (a top process on a Mac, the kernel's counters on Linux) kept running in the
// background yields a sample every minute, so that a sample handed out covers
// the whole minute before it. Each minute sample is handed out at most once and
// only while it is fresh and regular; otherwise sample() falls back to a
// one-shot sample. A minute stream that ends is started again by a later
// sample(), but at most once a minute, so that a sampler that keeps failing is
// not restarted on every call.
//
// The sampler's state lives on a thread of its own (its serial executor): every
// read and change of it is work posted there, so a hand-out and the arrival of
// a new minute sample never interleave. The sampling itself happens on other
// threads. Dropping the sampler ends its minute stream.
class MinuteProcessSampler final : public ProcessActivitySource {
public:
    // Seconds between the samples of the minute stream.
    static constexpr int minuteInterval = 60;
    // The span between the two newest minute samples that counts as regular.
    static constexpr double shortestSpan = 48;
    static constexpr double longestSpan = 75;
    // The oldest a minute sample may be to be handed out.
    static constexpr double oldestAge = 75;
    // The least time between two starts of the minute stream, in seconds.
    static constexpr double restartInterval = 60;

    // A sampler over the process sampler of the given system root, on the
    // system clock.
    explicit MinuteProcessSampler(SystemRoot root);
    // A sampler over the given process sampler, taking "now" from clock.
    // Starts nothing.
    MinuteProcessSampler(std::shared_ptr<ProcessSampler> top, ActivityClock clock);
    ~MinuteProcessSampler() override;
    MinuteProcessSampler(const MinuteProcessSampler&) = delete;
    MinuteProcessSampler& operator=(const MinuteProcessSampler&) = delete;

    // Starts the minute stream when none runs (and none started in the last
    // minute), then hands out the newest minute sample when it has not been
    // handed out yet, came 48 to 75 seconds after the one before it, and is 0
    // to 75 seconds old; otherwise the future is a one-shot sample, with its
    // error.
    QFuture<ProcessActivity> sample() override;

    // The process sampler's two-second stream, of its own; the minute samples
    // play no part in it.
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

    std::shared_ptr<ProcessSampler> m_top;
    ActivityClock m_clock;
    QThread m_thread;
    std::unique_ptr<QObject> m_executor;

    // The state, touched on the executor only.
    std::shared_ptr<Reader> m_reader;
    // Counts the readers started, so that word from an earlier one is known.
    std::uint64_t m_readersStarted = 0;
    // When the newest reader started, by the clock.
    std::optional<double> m_lastStart;
    // Set as the sampler is dropped: no reader starts any more.
    bool m_closing = false;
    std::optional<ProcessActivity> m_latest;
    std::optional<double> m_latestSpan;
    std::optional<double> m_handedOut;
};

} // namespace quillmere
