#pragma once

#include "QuillmereHardware/ProcessActivity.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quillmere {

namespace detail {
struct ActivityChannel;
}

// A sequence of process activities that a producer fills as they come and one
// consumer takes in order. Unbounded: the producer never waits for the consumer.
// The sequence ends normally or with an error, or when its consumer cancels it
// or drops it; the producer then stops being heard and its termination handler
// runs (once), for example to end the tool it reads.
class ProcessActivityStream {
public:
    // The producing side; copies share one stream. Any thread may use it.
    class Continuation {
    public:
        // Adds an activity; dropped once the stream has ended.
        void yield(ProcessActivity activity) const;
        // Ends the stream: normally, or with error. Later calls do nothing.
        void finish(std::exception_ptr error = nullptr) const;
        // Whether the stream has ended (finished, cancelled or dropped).
        bool isTerminated() const;
        // Waits until the moment or until the stream ends, whichever comes
        // first, so that a producer waiting between activities stops at once
        // when its consumer does. Returns whether the stream still runs.
        bool sleepUntil(std::chrono::steady_clock::time_point moment) const;

    private:
        friend class ProcessActivityStream;
        explicit Continuation(std::shared_ptr<detail::ActivityChannel> channel);
        std::shared_ptr<detail::ActivityChannel> m_channel;
    };

    // A stream whose producer runs on a thread of its own, filling it through
    // the continuation it is given; the stream ends normally when the producer
    // returns without finishing it, with the producer's error when it throws.
    // onTermination runs once when the stream ends, on the thread that ends it.
    // Dropping the stream waits for the producer to return.
    ProcessActivityStream(std::function<void(Continuation)> produce, std::function<void()> onTermination = {});

    // A stream filled by whoever holds the returned continuation.
    static std::pair<ProcessActivityStream, Continuation> make(std::function<void()> onTermination = {});

    ProcessActivityStream(ProcessActivityStream&& other) noexcept;
    ProcessActivityStream& operator=(ProcessActivityStream&& other) noexcept;
    // Cancels the stream and waits for its producer's thread.
    ~ProcessActivityStream();

    // Blocks for the next activity. Once the stream has ended by itself, the
    // activities already there come first, then none (or, once, the error it
    // ended with, thrown). Once it was cancelled, none at once.
    std::optional<ProcessActivity> next();

    // Ends the stream from any thread: the producer is no longer heard and the
    // consumer's next() gives none.
    void cancel();

private:
    struct State;
    explicit ProcessActivityStream(std::shared_ptr<State> state);
    void release();
    std::shared_ptr<State> m_state;
};

} // namespace quillmere
